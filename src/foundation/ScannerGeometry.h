#pragma once

#include <vector>

// Mounting and beam window of one laser scanner, plus its empty-lane background.
// Filled from the station file, from a record header or from a background file.
struct ScannerGeometry {
    bool isLeft = false;
    int firstBeam = 265;
    int lastBeam = 500; // exclusive
    int beamCount = 235; // lastBeam - firstBeam
    int offset = 0; // lateral offset, mm
    int height = 3200; // mounting height, mm
    int rotation = 0; // beam rotation
    std::vector<int> background; // one distance per beam of the window
    bool backgroundValid = false;
};
