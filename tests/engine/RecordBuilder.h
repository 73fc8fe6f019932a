#pragma once

#include "foundation/RecordWriter.h"

#include <QString>

#include <functional>
#include <vector>

// Writes small side records for tests: a flat background and frames whose
// beams are given by a function of (frame index, beam position).
struct RecordBuilder {
    bool left = true;
    int firstBeam = 265;
    int lastBeam = 500;
    int offset = -1708;
    int height = 4500;
    int background = 6000;
    struct Frame {
        double time;
        int distance;
        std::vector<int> beams;
    };
    std::vector<Frame> frames;

    int beamCount() const { return lastBeam - firstBeam; }

    // n frames at 25 frames/s moving at speed mm/s towards the front scanner.
    void addFrames(int n, int startDistance, double speed, const std::function<int(int, int)> &beam,
        double startTime = 100.0)
    {
        for (int f = 0; f < n; ++f) {
            Frame fr { startTime + f * 0.04, int(startDistance - speed * f * 0.04), {} };
            for (int i = 0; i < beamCount(); ++i)
                fr.beams.push_back(beam(f, i));
            frames.push_back(std::move(fr));
        }
    }

    bool write(const QString &path) const
    {
        RecordWriter w;
        if (!w.open(path))
            return false;
        ScannerGeometry g;
        g.isLeft = left;
        g.firstBeam = firstBeam;
        g.lastBeam = lastBeam;
        g.offset = offset;
        g.height = height;
        w.writeSideHeader(g);
        w.writeBeamLine(std::vector<int>(beamCount(), background));
        for (const Frame &f : frames)
            w.writeSideFrame(left, f.time, f.distance, f.beams);
        return true;
    }
};
