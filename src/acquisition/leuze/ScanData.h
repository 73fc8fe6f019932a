#pragma once

#include <QtGlobal>

#include <vector>

namespace Leuze::ROD4 {

// One beam of a measurement telegram. The first word is the range in mm
// (polar telegrams) or the x value (cartesian telegrams, read it signed); the
// second word holds the object flag in its low byte (polar) or the y value
// (cartesian). The remaining fields are filled by the drivers' object detection.
struct BeamData {
    quint16 range = 0;
    quint16 second = 0;
    qint16 x = 0; // lateral position, mm
    qint16 height = 0; // height above the ground, mm
    int spacing = 0; // mean distance to the following object beams, mm

    bool objectFlag() const { return (second & 0xFFu) != 0; }
    void setObjectFlag(bool on) { second = quint16((second & 0xFF00u) | (on ? 1u : 0u)); }
    qint16 cartesianX() const { return qint16(range); }
    qint16 cartesianY() const { return qint16(second); }
};

struct ScanSegment {
    qint16 header = 0; // the telegram's second field; not used further
    quint16 beamCount = 0; // the driver's beam count
    std::vector<BeamData> beams;
};

// One parsed measurement telegram.
struct ScanData {
    int scanNumber = 0;
    qint16 segmentCount = 1;
    std::vector<ScanSegment> segments = std::vector<ScanSegment>(1);

    ScanSegment &segment() { return segments.front(); }
    const ScanSegment &segment() const { return segments.front(); }
    std::vector<BeamData> &beams() { return segments.front().beams; }
    const std::vector<BeamData> &beams() const { return segments.front().beams; }
};

} // namespace Leuze::ROD4
