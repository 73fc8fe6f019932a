#pragma once

#include <QString>

#include <vector>

struct Passage;

// Kingpin position from the light-curtain record: the kingpin gap shows as a
// short run of strongly blocked readings.
class KingpinLocator
{
public:
    // Reads the light-curtain record at `path` and searches the kingpin. Sets
    // p.kingpinPosition (0 when not found) and p.curtainSpan. False when the
    // file cannot be opened, holds 10 readings or fewer, or no run qualifies.
    static bool ReadPinRecord(Passage &p, const QString &path);

    // One light-curtain reading.
    struct Sample {
        int distance = 0; // front distance, mm
        int blocked = 0; // number of '0' characters of the beam-state text
        int smoothed = 0; // working value of the run search
    };

    // The kingpin search on readings already read; same result and effects as
    // ReadPinRecord after reading.
    static bool Locate(Passage &p, std::vector<Sample> &samples);
};
