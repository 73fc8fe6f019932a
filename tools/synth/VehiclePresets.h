/*
 * Static catalogue of preset vehicles: names() lists the keys, byName maps a key to a freshly
 * built preset or to nothing, and each factory can also be called directly.
 */
#pragma once

#include "VehiclePreset.h"

#include <QStringList>

#include <optional>

// The catalogue of ready-made vehicles, by name.
class VehiclePresets
{
public:
    static QStringList names();
    static std::optional<VehiclePreset> byName(const QString &name);

    static VehiclePreset sedan();
    static VehiclePreset bus();
    static VehiclePreset openBoxTruck();
    static VehiclePreset dumpTruck();
    static VehiclePreset tractor();
    static VehiclePreset tractorBoxTrailer();
    static VehiclePreset tractorStakeTrailer();
    static VehiclePreset tractorFlatbed();
    static VehiclePreset tractorContainer();
    static VehiclePreset tractorDumpFlatbed();
};
