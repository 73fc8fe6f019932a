#pragma once

#include "foundation/ScanFrame.h"

#include <vector>

struct Passage;

// Removes stray frames at the vehicle's ends and flags the frames of
// rear-view mirrors, which must not count towards the width.
class MirrorTrimmer
{
public:
    // Body-end trim, then left and right mirror flagging.
    static void TrimMirrors(Passage &passage);
    // Passenger cars: the widest 320 mm window in the front half is the mirror.
    static void TrimMirrorsWindowed(Passage &passage);

    static void TrimBodyEnds(Passage &passage);
    static void FlagMirrors(Passage &passage, bool left);
    static int FlagMirrorsWindowed(Passage &passage, bool left);

    // Lateral extent of a frame's points on its own side, as a positive value.
    static int SideExtent(const ScanFrame &frame);
};
