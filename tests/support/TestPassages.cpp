/*
 * Turns a preset name or a vehicle model into a synthesized passage on disk and returns the path
 * of its right side record. An unknown preset name or a failed synthesizer write both give an
 * empty string.
 */
#include "TestPassages.h"

#include "synth/VehiclePresets.h"

QString TestPassages::write(
    const QString &presetName, const QString &dir, const PassageSynthesizer::Options &options)
{
    const auto preset = VehiclePresets::byName(presetName);
    if (!preset)
        return {};
    return write(preset->model, preset->bodyType, dir, options);
}

QString TestPassages::write(const VehicleModel &model, int bodyType, const QString &dir,
    const PassageSynthesizer::Options &options)
{
    const PassageSynthesizer synth(model, bodyType, options);
    const PassageSynthesizer::Result result = synth.write(dir);
    return result.ok ? result.rightRecord : QString();
}

VehicleModel TestPassages::box(double length, double width, double height)
{
    VehicleModel model;
    // The box dimensions go to addCentredBox as width, height and length with zeros between them,
    // not in the length-width-height order of box().
    model.addCentredBox(QStringLiteral("box"), width, 0.0, height, 0.0, length);
    return model;
}
