#include "engine/PassageResult.h"

const char *PassageResult::name(int result)
{
    switch (result) {
    case Ok:
        return "ok";
    case FileReadFailed:
        return "file_read_failed";
    case OverSpeed:
        return "over_speed";
    case NoVehicle:
        return "no_vehicle";
    default:
        return "unknown";
    }
}
