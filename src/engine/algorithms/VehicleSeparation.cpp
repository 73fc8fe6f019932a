/*
 * Flags a passage as holding several vehicles when either side's front distance rises between
 * measured frames by more than noise plus slow reversing allows.
 */
#include "engine/algorithms/VehicleSeparation.h"

#include "engine/Passage.h"

#include <cmath>

bool VehicleSeparation::holdsSeveralVehicles(const Passage &p)
{
    return jumpsBack(p.left) || jumpsBack(p.right);
}

bool VehicleSeparation::jumpsBack(const std::vector<ScanFrame> &frames)
{
    const ScanFrame *previous = nullptr;
    for (const ScanFrame &frame : frames) {
        if (frame.distance <= 0)
            continue;
        if (previous) {
            const double elapsed = std::fabs(frame.time - previous->time);
            // Example: frames 0.2 s apart allow 500 + 1500 * 0.2 = 800 mm, so a rise of 900 mm
            // counts as a jump.
            const double allowed = JumpAllowance + TopReverseSpeed * elapsed;
            if (frame.distance - previous->distance > allowed)
                return true;
        }
        previous = &frame;
    }
    return false;
}
