#pragma once

#include <QString>

#include <array>

// The result fields of the main window that the result channels send back,
// as the texts the fields show.
struct ResultFields {
    QString serialNumber; // le_Serialnumber
    QString vin; // le_VIN
    QString length; // le_length_m
    QString width; // le_width_m
    QString height; // le_height_m
    QString referenceLength; // le_length
    QString referenceWidth; // le_width
    QString referenceHeight; // le_height
    std::array<QString, 4> axleDistances; // le_AxisDis1_m .. le_AxisDis4_m
    QString referenceWeight; // le_TotalWeight
    QString weight; // le_TotalWeight_m
    bool newVehicle = false; // cb_CheckType index 1
};
