#pragma once

class QWidget;

// A record loaded from the database is shown as it was stored: its measured
// values are read-only and "保存" is disabled until the next measurement.
class StoredRecordLock
{
public:
    // Locks (or unlocks) the measured fields and the save button of window.
    static void apply(QWidget *window, bool locked);
    // Whether the measured fields of window are locked.
    static bool isLocked(const QWidget *window);

private:
    static constexpr const char *MeasuredFields[] = { "le_length_m", "le_width_m", "le_height_m",
        "le_LeftFender_m", "le_RightFender_m", "le_CargoboxLength_m", "le_CargoboxWidth_m",
        "le_CargoboxHeight_m", "le_TotalWeight_m", "le_AxisDis1_m", "le_AxisDis2_m",
        "le_AxisDis3_m", "le_AxisDis4_m" };
};
