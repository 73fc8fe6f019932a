#pragma once

#include <span>

// Casts one beam in a vertical plane against rectangles, the road (height 0) and vertical
// walls. Coordinates in mm: a horizontal axis and the height above the road.
class BeamCaster
{
public:
    struct Rect {
        double x0 = 0.0;
        double x1 = 0.0;
        double y0 = 0.0;
        double y1 = 0.0;
    };

    // Distance from (ox, oy) along the unit direction (dx, dy) to the nearest surface,
    // or maxRange when the beam hits nothing before it. Rectangles that hold the origin
    // are ignored: the scanner cannot see out of a part it sits in.
    static double cast(double ox, double oy, double dx, double dy, std::span<const Rect> rects,
        std::span<const double> wallsX, double maxRange);

    // Distance to one rectangle, or a negative value when the beam misses it.
    static double toRect(double ox, double oy, double dx, double dy, const Rect &rect);
};
