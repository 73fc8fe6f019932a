#pragma once

// How the measuring of one passage ended, and why a vehicle the station saw
// was not measured: the one list of results. The window reacts to the
// engine's signal of each; the command-line station prints the name as its
// "result" (and "reason").
class PassageResult
{
public:
    static constexpr int Ok = 0;
    // A side record of the passage cannot be read (FileReadFailed).
    static constexpr int FileReadFailed = 1;
    // A side was faster than the speed limit (VehicleSpeedIsOverSpeed).
    static constexpr int OverSpeed = 2;
    // The passage's length, width or height came out 0: its frames hold no
    // whole vehicle (NoVehicle).
    static constexpr int NoVehicle = 3;
    // A device was lost while the vehicle passed: nothing was measured
    // (DeviceLostInPassage).
    static constexpr int DeviceLost = 4;
    // The passage holds more than one vehicle: the front distance jumped back
    // further than a vehicle moves between two scans (SeveralVehicles).
    static constexpr int SeveralVehicles = 5;
    // A vehicle went through without a passage of its own (NotMeasured, with
    // one of the reasons below).
    static constexpr int NotMeasured = 6;

    // "ok", "file_read_failed", "over_speed", "no_vehicle", "device_lost",
    // "several_vehicles", "not_measured"; "unknown" otherwise.
    static const char *name(int result);

    // Why a vehicle was not measured.
    // It was in the lane when the station was armed, and was waited out.
    static constexpr int InLaneWhenArmed = 0;
    // It entered while the station was still finishing the vehicle before.
    static constexpr int WhileBusy = 1;
    // It went by while a device the passages need was lost.
    static constexpr int WhileDeviceLost = 2;
    // It went by after the vehicle before was measured, before the station
    // was armed again (the operator had not started the next measurement).
    static constexpr int WhileNotArmed = 3;

    // "in_lane_when_armed", "busy", "device_lost", "not_armed"; "unknown"
    // otherwise.
    static const char *reasonName(int reason);
    // The reason of a vehicle seen while no passage records it: armed on an
    // occupied lane; the passage before still measured (or the arming
    // waiting for it); otherwise the station was not armed again.
    static int unmeasuredReason(bool armed, bool measuringBefore);
    // The operator's text of a reason ("开始测量时车辆已在车道内").
    static const char *reasonText(int reason);
};
