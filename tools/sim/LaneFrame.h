#pragma once

#include <vector>

// What the lane shows in one frame period: the recorded side scans (or the
// empty lane) and where the vehicle's front is.
struct LaneFrame {
    bool vehicle = false; // a frame of the passage (not an empty-lane frame)
    int frontDistance = 0; // mm, the distance the front scanner must report
    // Ranges of the beams first..last-1 of each side record; empty: empty lane.
    const std::vector<int> *left = nullptr;
    const std::vector<int> *right = nullptr;
};
