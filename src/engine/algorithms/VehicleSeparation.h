#pragma once

#include <vector>

struct Passage;
struct ScanFrame;

// Tells a passage that holds more than one vehicle. The front distance of a
// vehicle driving through only shrinks; when the first of two vehicles leaves
// the front scanner's view, the distance jumps back to the next one behind it,
// further than any vehicle moves between two scans. A vehicle in the lane
// drives forwards; backing up, it does so slowly. A long combination (tractor
// and semi-trailer, truck and trailer) keeps its front in view and shows no
// such jump.
class VehicleSeparation
{
public:
    // A jump back of at most this much is measuring noise, mm.
    static constexpr int JumpAllowance = 500;
    // No vehicle in the lane backs up faster than this, mm/s (about 5.4 km/h).
    static constexpr double TopReverseSpeed = 1500.0;

    // True when the front distance of either side's frames jumps back between
    // two frames by more than JumpAllowance plus TopReverseSpeed times the
    // time between them. Frames without a distance (0) are passed over.
    static bool holdsSeveralVehicles(const Passage &p);
    static bool jumpsBack(const std::vector<ScanFrame> &frames);
};
