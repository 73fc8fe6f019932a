#pragma once

#include "foundation/ScanFrame.h"
#include "foundation/ScannerGeometry.h"

#include <span>

struct Passage;

// Turns recorded sweeps into vehicle points in the cross-section plane and
// fills the gaps of the frames' front distances.
class ProfilePreprocessor
{
public:
    // Tolerance of the neighbour test: the beam spacing in radians.
    static constexpr double BeamSpacing = 0.00628;

    static void ConvertFrame(std::span<const int> beams, const ScannerGeometry *scanner,
                             ScanFrame *frame);
    static void FillDistanceGaps(Passage &passage);
};
