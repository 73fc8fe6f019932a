#pragma once

#include <QString>

#include <array>

// One stored MEASURE row as the window's job and result fields show it: every
// value is the field's text (NULL cells are empty texts). Reference values are
// the job's (registered or platform) values, measured values the station's.
struct StoredMeasurement {
    QString serialNumber; // id -> le_Serialnumber
    QString plate; // carnumber -> le_plateNo
    QString category; // carstyle -> cb_VehicleType's edit text
    QString lengthM, widthM, heightM; // length, width, height -> le_length_m ...
    QString vin; // vehicleId -> le_VIN
    QString timeText; // time as "yyyy年MM月dd日hh:mm" (empty when unreadable)
    QString owner; // department -> le_VehicleOwner
    QString recordFile; // first file of path (the side record "...0.rec")
    QString length, width, height; // length_man ... -> le_length, le_width, le_height
    std::array<QString, 4> images; // CapImg1, CapImg2, CapImg3, CapImg4
    QString leftFender, rightFender; // Leftfenderheight, Rightfenderheight
    QString leftFenderM, rightFenderM; // Leftfenderheight_man, Rightfenderheight_man
    QString cargoLength, cargoWidth; // CargoBoxLength, CargoBoxWidth
    QString cargoLengthM, cargoWidthM; // CargoBoxLength_man, CargoBoxWidth_man
    int checkType = 0; // IsNewVehicle -> cb_CheckType index (1 = new vehicle)
    QString plateType; // hpzl, trimmed -> cb_PlateNoType's edit text
    QString weight, weightM; // zbzl_man, zbzl -> le_TotalWeight, le_TotalWeight_m
    std::array<QString, 4> axis, axisM; // AxisDis1_man, AxisDis1, ... AxisDis4
    QString checkNo; // CheckNo -> le_CheckNo
};
