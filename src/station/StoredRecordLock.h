#pragma once

class QWidget;

// What the operator may change in the window's form. The measured values are
// the station's: they are filled by the engine's result, the scale and the
// axle evaluation only, so the operator never types into them. A stored record
// (loaded from the database) is shown exactly as it was stored: while it is
// shown its serial number and every job, reference and measured field are
// read-only, and neither "保存" nor "获取质量" can change it.
class StoredRecordLock
{
public:
    // Makes the measured fields read-only for good; called once for the form.
    static void lockMeasuredFields(QWidget *window);
    // Locks (or unlocks) a stored record's fields and buttons in window.
    static void apply(QWidget *window, bool locked);
    // Whether window shows a locked stored record.
    static bool isLocked(const QWidget *window);

private:
    static constexpr const char *MeasuredFields[] = { "le_length_m", "le_width_m", "le_height_m",
        "le_LeftFender_m", "le_RightFender_m", "le_CargoboxLength_m", "le_CargoboxWidth_m",
        "le_CargoboxHeight_m", "le_TotalWeight_m", "le_AxisDis1_m", "le_AxisDis2_m",
        "le_AxisDis3_m", "le_AxisDis4_m" };
    // The serial number, the job and the reference values: typed by the
    // operator for a live job, locked while a stored record is shown.
    static constexpr const char *JobFields[] = { "le_Serialnumber", "le_plateNo", "le_VIN",
        "le_VehicleOwner", "le_CheckNo", "le_length", "le_width", "le_height", "le_CargoboxLength",
        "le_CargoboxWidth", "le_CargoboxHeight", "le_LeftFender", "le_RightFender",
        "le_TotalWeight", "le_AxisDis1", "le_AxisDis2", "le_AxisDis3", "le_AxisDis4" };
};
