#pragma once

#include "foundation/PlanePoint.h"

#include <vector>

// One side-scanner sweep in the vehicle cross-section plane.
struct ScanFrame {
    bool isLeft = false;
    double time = 0.0; // seconds of the station clock
    int distance = 0; // front distance, mm
    int outerEdge = 0; // left: largest x, right: smallest x
    int top = 0; // largest y, at least 0
    int meanHeight = 0; // mean y of the points
    std::vector<PlanePoint> points;

    // Working flags and values of the algorithms.
    bool mirror = false;
    bool usable = true;
    int smoothedHeight = 0;
    float slope = 0.0f;
    int bedPointCount = 0;
};
