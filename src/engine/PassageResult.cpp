/*
 * Turns result and reason codes into their printed names and the operator's text, with a fallback
 * for any code not listed.
 */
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
    case DeviceLost:
        return "device_lost";
    case SeveralVehicles:
        return "several_vehicles";
    case NotMeasured:
        return "not_measured";
    default:
        return "unknown";
    }
}

const char *PassageResult::reasonName(int reason)
{
    switch (reason) {
    case InLaneWhenArmed:
        return "in_lane_when_armed";
    // The printed reason is "busy", and WhileDeviceLost prints "device_lost", the same name as the
    // DeviceLost result.
    case WhileBusy:
        return "busy";
    case WhileDeviceLost:
        return "device_lost";
    case WhileNotArmed:
        return "not_armed";
    default:
        return "unknown";
    }
}

int PassageResult::unmeasuredReason(bool armed, bool measuringBefore)
{
    // Being armed wins over measuringBefore: armed while the passage before is still measured
    // still gives InLaneWhenArmed.
    if (armed)
        return InLaneWhenArmed;
    return measuringBefore ? WhileBusy : WhileNotArmed;
}

const char *PassageResult::reasonText(int reason)
{
    switch (reason) {
    case InLaneWhenArmed:
        return "开始测量时车辆已在车道内";
    case WhileBusy:
        return "上一车辆处理中车辆驶入";
    case WhileDeviceLost:
        return "设备连接中断时车辆驶过";
    case WhileNotArmed:
        return "未开始测量时车辆驶过";
    default:
        return "原因不明";
    }
}
