/*
 * Builds a front scanner's scan from a fixed empty lane and, for a given front distance, the
 * ranges at which beams meet a vertical face. The constructor computes the lane once: y over cos
 * before the split index, and x over sin from it on. values() copies that lane, overwrites the
 * beams that show the face, and counts those inside the station window.
 */
#include "FrontFaceScan.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int MaxValue = 65535;
constexpr int ForegroundMargin = 60;
// Beams nearly along the face change too fast for the station's neighbour test.
constexpr double SmallestSine = 0.3;

} // namespace

FrontFaceScan::FrontFaceScan(Geometry geometry, int count)
    : m_geometry(std::move(geometry))
{
    const Geometry &g = m_geometry;
    for (int i = 0; i < count; ++i) {
        double value = MaxValue;
        if (i < g.split && i < g.cosCount && g.cosOf(i) > 1e-9)
            value = g.y / g.cosOf(i);
        else if (i >= g.split && g.sinOf(i) > 1e-9)
            value = g.x / g.sinOf(i);
        m_lane.push_back(
            std::isfinite(value) ? int(std::clamp(value, 0.0, double(MaxValue))) : MaxValue);
    }
}

std::vector<int> FrontFaceScan::values(int distance, int *shown) const
{
    std::vector<int> out = m_lane;
    int faces = 0;
    for (size_t i = 0; distance > 0 && i < out.size(); ++i) {
        const double s = m_geometry.sinOf(int(i));
        if (s < SmallestSine)
            continue;
        // Start at distance/s and step r until trunc(r*s) first reaches the distance; e.g. s=0.5
        // and distance 1001 give ceil 2002, and trunc(1001.0)=1001 moves neither loop.
        long long r = (long long)std::ceil(distance / s);
        while (r > 0 && (long long)std::trunc(double(r) * s) > distance)
            --r;
        while ((long long)std::trunc(double(r) * s) < distance)
            ++r;
        if (r > MaxValue || out[i] - r < ForegroundMargin)
            continue;
        out[i] = int(r);
        if (int(i) < m_window)
            ++faces;
    }
    if (shown)
        *shown = faces;
    return out;
}
