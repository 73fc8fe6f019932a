#pragma once

#include "foundation/ScanFrame.h"

#include <vector>

struct Passage;

// Selections over a side's frames shared by the body steps.
class FrameSelection
{
public:
    // Both lists hold at least 10 windows of frames (and at least one frame).
    static bool hasWindowFrames(const Passage &p, int window);
    // Frames before `start` become unusable, the others usable.
    static void markUsableFrom(std::vector<ScanFrame> &frames, int start);
    // Largest top and largest outer edge (right side: largest absolute outer
    // edge) of the usable frames, both starting from 0.
    static void usableHeightAndEdge(
        const std::vector<ScanFrame> &frames, bool left, int &height, int &maxEdge);
};
