#pragma once

struct Passage;

// The open cargo box of general vehicles and dump trucks seen from above by the
// side scanners: side-board heights, floor height, box width and box length.
class CargoBoxAnalyzer
{
public:
    // Side-board heights of both sides over a smoothing window of `window`
    // frames. Marks the frames that belong to the boards usable.
    static bool MeasureBaffles(Passage &p, int window);
    // Floor height and box width from the usable frames, then the box length.
    static bool MeasureCargoFloor(Passage &p);
    // Box length from the level stretch of the left floor profile between the
    // two wall edges (mean outer edges of the right and left side).
    static bool MeasureCargoLength(Passage &p, int rightEdgeMean, int leftEdgeMean);
};
