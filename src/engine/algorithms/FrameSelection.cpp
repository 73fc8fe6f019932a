/*
 * Frame-selection helpers shared by the body steps: a size check on both side lists, marking a
 * side's frames usable from an index on, and the largest top and outer edge taken over the usable
 * frames.
 */
#include "engine/algorithms/FrameSelection.h"

#include "engine/Passage.h"

#include <cstdlib>

bool FrameSelection::hasWindowFrames(const Passage &p, int window)
{
    const long long needed = 10LL * window;
    // The two empty checks decide only when the window is zero or negative, where the size tests
    // alone would pass for empty lists.
    return static_cast<long long>(p.left.size()) >= needed
        && static_cast<long long>(p.right.size()) >= needed && !p.left.empty() && !p.right.empty();
}

void FrameSelection::markUsableFrom(std::vector<ScanFrame> &frames, int start)
{
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i].usable = static_cast<long long>(i) >= start;
}

void FrameSelection::usableHeightAndEdge(
    const std::vector<ScanFrame> &frames, bool left, int &height, int &maxEdge)
{
    height = 0;
    maxEdge = 0;
    for (const ScanFrame &frame : frames) {
        if (!frame.usable)
            continue;
        if (frame.top > height)
            height = frame.top;
        const int edge = left ? frame.outerEdge : std::abs(frame.outerEdge);
        if (edge > maxEdge)
            maxEdge = edge;
    }
}
