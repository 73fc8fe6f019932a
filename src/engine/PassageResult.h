#pragma once

// How the measuring of one passage ended: the one list of results. The window
// reacts to the engine's signal of each; the command-line station prints the
// name as its "result".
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

    // "ok", "file_read_failed", "over_speed", "no_vehicle"; "unknown" otherwise.
    static const char *name(int result);
};
