/*
 * Casts one beam with the slab method against axis-aligned boxes, plus the road line and vertical
 * walls. It keeps the nearest hit, never farther than the maximum range.
 */
#include "BeamCaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double Parallel = 1e-12;

} // namespace

double BeamCaster::toRect(double ox, double oy, double dx, double dy, const Rect &rect)
{
    if (ox >= rect.x0 && ox <= rect.x1 && oy >= rect.y0 && oy <= rect.y1)
        return -1.0;
    // tNear starts at 0, so boxes behind the origin miss. Example: origin (0,0), direction (1,0),
    // box x 10..20, y -1..1. The x slab gives 10..20, the y axis is parallel with 0 inside, so 10
    // is returned.
    double tNear = 0.0;
    double tFar = std::numeric_limits<double>::max();
    const double origin[2] = { ox, oy };
    const double dir[2] = { dx, dy };
    const double lo[2] = { rect.x0, rect.y0 };
    const double hi[2] = { rect.x1, rect.y1 };
    for (int a = 0; a < 2; ++a) {
        if (std::abs(dir[a]) < Parallel) {
            if (origin[a] < lo[a] || origin[a] > hi[a])
                return -1.0;
            continue;
        }
        double t0 = (lo[a] - origin[a]) / dir[a];
        double t1 = (hi[a] - origin[a]) / dir[a];
        if (t0 > t1)
            std::swap(t0, t1);
        tNear = std::max(tNear, t0);
        tFar = std::min(tFar, t1);
        if (tNear > tFar)
            return -1.0;
    }
    return tNear;
}

double BeamCaster::cast(double ox, double oy, double dx, double dy, std::span<const Rect> rects,
    std::span<const double> wallsX, double maxRange)
{
    double best = maxRange;
    // The road counts only for beams pointing down.
    if (dy < -Parallel) {
        const double t = -oy / dy;
        if (t >= 0.0)
            best = std::min(best, t);
    }
    // Beams running along the walls cannot hit them.
    if (std::abs(dx) > Parallel) {
        for (double wall : wallsX) {
            const double t = (wall - ox) / dx;
            if (t >= 0.0)
                best = std::min(best, t);
        }
    }
    for (const Rect &r : rects) {
        const double t = toRect(ox, oy, dx, dy, r);
        if (t >= 0.0)
            best = std::min(best, t);
    }
    return best;
}
