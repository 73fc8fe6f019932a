#pragma once

#include "LaneFrame.h"

#include <vector>

// What one simulated ROD4 scanner sees in a frame: the ranges of the beams
// first..last-1 it has been told to send.
class Rod4Scene
{
public:
    virtual ~Rod4Scene() = default;
    virtual std::vector<int> ranges(const LaneFrame &frame, int first, int last) = 0;
};
