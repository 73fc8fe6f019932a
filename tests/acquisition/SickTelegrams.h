#pragma once

#include <QByteArray>
#include <QString>

#include <cmath>
#include <numbers>
#include <vector>

// CoLa-A telegrams as a SICK LMS sends them, and the lane it would see.
namespace SickTelegrams {

struct Channel {
    QByteArray name = "DIST1";
    QByteArray scale = "3F800000";
    std::vector<unsigned> values;
};

inline QByteArray hex(unsigned value)
{
    return QByteArray::number(value, 16).toUpper();
}

// A scan-data answer: 18 header tokens (token 16 the scan frequency), no
// encoders, the 16-bit channels, then the six empty trailing blocks.
inline QByteArray scanData(const std::vector<Channel> &channels, const QByteArray &kind = "sRA")
{
    QByteArray t = "\x02" + kind + " LMDscandata 1 1 89A27F 0 0 1 2 3 4 5 6 0 0 0 1388 168 0 ";
    t += hex(unsigned(channels.size()));
    for (const Channel &c : channels) {
        t += " " + c.name + " " + c.scale + " 00000000 DBBA0 683 " + hex(unsigned(c.values.size()));
        for (const unsigned v : c.values)
            t += " " + hex(v);
    }
    t += " 0 0 0 0 0 0\x03";
    return t;
}

// The lane of the front scanner in 1/6 deg steps: floor plane at y below the
// corner, boundary plane at x beyond; a vehicle face at horizontal distance
// `face` (0: none) shows where it is nearer than the lane.
inline std::vector<unsigned> laneValues(int face, int count = 571, int x = 5500, int y = 1900)
{
    std::vector<unsigned> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double a = i / 6.0 * std::numbers::pi / 180.0;
        const double floor = std::cos(a) > 1e-9 ? y / std::cos(a) : 1e9;
        const double boundary = i > 0 ? x / std::sin(a) : 1e9;
        double range = std::min({ floor, boundary, 65535.0 });
        if (face > 0 && i > 0) {
            const double toFace = std::ceil(face / std::sin(a));
            if (toFace < range - 60)
                range = toFace;
        }
        values[size_t(i)] = unsigned(range);
    }
    return values;
}

} // namespace SickTelegrams
