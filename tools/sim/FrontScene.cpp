#include "FrontScene.h"

#include "Rod4Telegram.h"
#include "acquisition/SyntheticBackground.h"
#include "foundation/BeamTables.h"

#include <algorithm>
#include <cmath>

namespace {

// Beams steeper than 45 degrees change too fast along a face for the
// station's neighbour test; they show the empty lane.
constexpr double SteepestCos = 0.7072;
// The station counts a beam as foreground only more than 50 mm before its background.
constexpr int SceneForegroundMargin = 51;

} // namespace

FrontScene::FrontScene(const Geometry &geometry)
    : m_geometry(geometry)
{ }

std::vector<int> FrontScene::emptyLane(int first, int last) const
{
    // The station's background covers FrontStart..FrontEnd-1 and splits the
    // planes relative to FrontStart; beams outside follow the same planes.
    const Geometry &g = m_geometry;
    const int split = SyntheticBackground::splitIndex(g.x, g.y, g.start, g.end - g.start) + g.start;
    std::vector<int> out;
    for (int b = first; b < last; ++b) {
        const int a = g.rotate + b;
        const double value = b < split ? g.y / BeamTables::sinOf(a) : -g.x / BeamTables::cosOf(a);
        out.push_back(std::isfinite(value) ? int(std::clamp(value, 0.0, 65535.0)) : 65535);
    }
    return out;
}

int FrontScene::faceRange(int beam, int distance, int laneRange) const
{
    const double c = std::fabs(BeamTables::cosOf(m_geometry.rotate + beam));
    if (c < SteepestCos || distance <= 0)
        return -1;
    long long r = (long long)std::ceil(double(distance) / c);
    // The table is rounded to 5 decimals: step to the range whose horizontal part
    // truncates to exactly the distance.
    while (r > 0 && (long long)std::trunc(double(r) * c) > distance)
        --r;
    while ((long long)std::trunc(double(r) * c) < distance)
        ++r;
    if ((long long)std::trunc(double(r) * c) != distance || r > Rod4Telegram::MaxRange)
        return -1;
    return laneRange - r >= SceneForegroundMargin ? int(r) : -1;
}

int FrontScene::faceBeams(int distance, int first, int last) const
{
    const std::vector<int> lane = emptyLane(first, last);
    int count = 0;
    for (int b = first; b < last; ++b)
        count += faceRange(b, distance, lane[size_t(b - first)]) >= 0 ? 1 : 0;
    return count;
}

std::vector<int> FrontScene::ranges(const LaneFrame &frame, int first, int last)
{
    std::vector<int> out = emptyLane(first, last);
    if (!frame.vehicle)
        return out;
    int shown = 0;
    for (int b = first; b < last; ++b) {
        const int r = faceRange(b, frame.frontDistance, out[size_t(b - first)]);
        if (r >= 0) {
            out[size_t(b - first)] = r;
            ++shown;
        }
    }
    // The station needs a few neighbouring face beams (its FrontFilterNum).
    if (shown < 5 && !m_warned && m_warning) {
        m_warned = true;
        m_warning(frame.frontDistance);
    }
    return out;
}
