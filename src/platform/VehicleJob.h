#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The job fields of the main window that a vehicle-info query fills. A field
// without a value keeps what the window holds; all values are the texts the
// fields receive.
struct VehicleJob {
    // How the category reaches the category list: as its edit text, or by
    // selecting the list entry whose name is the value (categoryListIndex).
    enum class CategoryKind { EditText, ListEntry };

    std::optional<QString> serialNumber; // le_Serialnumber
    std::optional<int> checkType; // cb_CheckType: 0 in-service, 1 new vehicle
    std::optional<QString> plate; // le_plateNo
    std::optional<QString> plateType; // edit text of the plate-type list
    std::optional<QString> vin; // le_VIN (chassis number)
    std::optional<QString> category; // cb_VehicleType
    CategoryKind categoryKind = CategoryKind::EditText;
    std::optional<QString> owner; // le_VehicleOwner
    std::optional<QString> checkCount; // le_CheckNo
    std::optional<QString> length; // le_length
    std::optional<QString> width; // le_width
    std::optional<QString> height; // le_height
    std::optional<QString> weight; // le_TotalWeight
    std::optional<QString> cargoLength; // le_CargoboxLength
    std::optional<QString> cargoWidth; // le_CargoboxWidth
    std::optional<QString> cargoHeight; // le_CargoboxHeight
    std::optional<QString> sideBoard; // le_LeftFender and le_RightFender
    std::array<std::optional<QString>, 4> axleDistances; // le_AxisDis1 .. le_AxisDis4

    // The list entry a ListEntry category selects: entry 0, unless an entry's
    // name (its text after the four characters of code and blank) equals the
    // value.
    static int categoryListIndex(const QStringList &entries, const QString &name);
};
