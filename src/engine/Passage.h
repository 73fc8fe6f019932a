#pragma once

#include "foundation/ScanFrame.h"

#include <QString>

#include <vector>

// Everything the measuring steps read and write for one passage: the two frame
// lists in record order and the results. Owned by the engine; the algorithm
// classes work on it without knowing the engine.
struct Passage {
    std::vector<ScanFrame> left;
    std::vector<ScanFrame> right;

    // Reading results.
    float leftSpeed = 0.0f; // mm/s
    float rightSpeed = 0.0f; // mm/s
    int leftEdgeAverage = 0;
    int rightEdgeAverage = 0;
    int nearestDistance = 25000;
    int farthestDistance = 0;

    // Overall size, mm.
    float width = 0.0f;
    float height = 0.0f;
    float length = 0.0f;
    int widestLeft = -1;
    int widestRight = -1;

    // Cargo box and trailer results, mm.
    int leftHeight = 0;
    int rightHeight = 0;
    int floorOffset = 0;
    int cargoWidth = 0;
    int cargoLength = 0;
    int trailerStart = -1;

    int frontTravelStart = 20000;
    int travelRemainder = 0;
    int kingpinPosition = 0;
    int curtainSpan = 0;

    // Mirror constants and window step.
    int mirrorHeightLimit = 1000;
    int mirrorCorridor = 600;
    int windowStep = 320;

    QString imageName;

    std::vector<ScanFrame> &frames(bool isLeft) { return isLeft ? left : right; }
    const std::vector<ScanFrame> &frames(bool isLeft) const { return isLeft ? left : right; }
};
