#pragma once

#include "synth/PassageSynthesizer.h"

#include <QString>

// Synthetic passages for tests: writes a vehicle below a folder (usually a temporary
// one) and returns the path of its right side record ("...$0.rec"), the file the offline
// measurement is started with. An empty path means nothing was written.
class TestPassages
{
public:
    static QString write(const QString &presetName, const QString &dir,
        const PassageSynthesizer::Options &options = {});
    static QString write(const VehicleModel &model, int bodyType, const QString &dir,
        const PassageSynthesizer::Options &options = {});
    // A plain box vehicle centred on the lane: length, width and height in mm.
    static VehicleModel box(double length, double width, double height);
};
