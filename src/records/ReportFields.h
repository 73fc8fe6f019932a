#pragma once

#include <QString>

#include <array>
#include <optional>

// What the measurement report shows: the window's job and result fields as
// their texts, the stored-record state and the measuring options. The window
// fills it from its fields; the command-line report fills it from a stored row.
struct ReportFields {
    // Job fields.
    QString serialNumber; // le_Serialnumber
    QString plate; // le_plateNo
    QString category; // cb_VehicleType's text
    QString vin; // le_VIN
    QString owner; // le_VehicleOwner
    QString checkNo; // le_CheckNo
    int checkType = 0; // cb_CheckType index, 1 = new vehicle

    // Reference (registered) and measured values.
    QString length, width, height; // le_length ...
    QString lengthM, widthM, heightM; // le_length_m ...
    QString leftFender, rightFender; // le_LeftFender, le_RightFender
    QString leftFenderM, rightFenderM; // le_LeftFender_m, le_RightFender_m
    QString cargoLengthM, cargoWidthM, cargoHeightM; // le_CargoboxLength_m ...
    QString weight, weightM; // le_TotalWeight, le_TotalWeight_m
    std::array<QString, 4> axisM; // le_AxisDis1_m ... le_AxisDis4_m

    // Stored-record state: a saved or loaded record prints its stored time and
    // pictures, a live result the current time and the temporary pictures.
    bool storedRecord = false;
    QString storedTime; // "yyyy年MM月dd日hh:mm"
    std::array<QString, 4> storedImages;
    QString imageName; // base name of the live result's profile pictures
    // The live result's own camera pictures (empty where none was taken);
    // without them the temporary "1.jpg" and "2.jpg" are named.
    std::optional<std::array<QString, 2>> liveCameraPictures;

    // Measuring options ("V1.0/CheckAxisDisatnce", "V1.0/MeasureFender",
    // "V1.0/MeasureCargobox", "V1.0/MeasureWeight").
    bool measureAxis = false;
    bool measureFender = false;
    bool measureCargobox = false;
    bool measureWeight = false;

    // The station name printed on the report (SETTING row "2014").
    QString dept;

    // What the measurement was made with: the event counters ("标定计数 3
    // 配置计数 7") and the program's identification in force, and the seal of
    // a stored record (short form; a text saying why there is none).
    QString counters;
    QString software;
    QString seal;
};
