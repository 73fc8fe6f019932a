#pragma once

// Constants of the object search in the front scanner's scans (SICK LMS and
// RSL 430 variants).
struct FrontObjectDetection {
    // A beam belongs to an object's surface when its neighbours' ranges lie
    // within this share of its own range (the angle of 0.36 degrees in radians).
    static constexpr double NeighbourFactor = 0.006283185;
    // The distance reported when no object is found.
    static constexpr int NoObject = 99999;
};
