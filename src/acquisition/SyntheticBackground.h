#pragma once

#include <vector>

// The empty lane as two planes at right angles: a floor y mm below the scanner,
// reached by the beams below the split index, and a boundary x mm to the side,
// reached by the rest. Shared by the side and front scanners.
class SyntheticBackground
{
public:
    // Split index trunc(atan(x / y) * 159.155) - start + 265, limited to 0..count.
    static int splitIndex(int x, int y, int start, int count);
    // count ranges for the beams start .. start + count - 1, the angles shifted
    // by rotate: below the split y / sin, from it on -x / cos (both truncated).
    static std::vector<int> compute(int x, int y, int start, int count, int rotate);
};
