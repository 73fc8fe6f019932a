#pragma once

// How a passage ended, as the headless station and the tools name it. Every
// result code of the station lives here.
namespace PassageResults {

// Measured: the dimensions were computed.
inline constexpr char Ok[] = "ok";
// A side record of the passage cannot be read back.
inline constexpr char FileReadFailed[] = "file_read_failed";
// The vehicle drove faster than the speed limit.
inline constexpr char OverSpeed[] = "over_speed";
// The passage's length, width or height came out 0: no whole vehicle.
inline constexpr char NoVehicle[] = "no_vehicle";
// A device was lost while the vehicle passed: nothing was measured.
inline constexpr char DeviceLost[] = "device_lost";

} // namespace PassageResults
