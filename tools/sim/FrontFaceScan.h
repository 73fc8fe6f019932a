#pragma once

#include <functional>
#include <vector>

// The scan of a front scanner whose value index i looks at a fixed angle (its
// sine and cosine given per index): the empty lane is the station's synthetic
// front background, the floor plane at y up to the corner and the boundary
// plane at x beyond; a vehicle face at horizontal distance D shows on the
// beams that reach it at least 51 mm before the lane, each at the range whose
// horizontal part truncates to exactly D, so the station's detection reports D.
class FrontFaceScan
{
public:
    struct Geometry {
        int x = 5500;
        int y = 1900;
        // sin and cos of value index i; cos may be shorter than sin.
        std::function<double(int)> sinOf;
        std::function<double(int)> cosOf;
        int cosCount = 0;
        // The index from which the station's background uses the boundary plane.
        int split = 0;
    };

    FrontFaceScan(Geometry geometry, int count);

    // The values the station examines: face values beyond them do not count as shown.
    void setStationWindow(int count) { m_window = count; }
    // The values of one scan; distance 0 is the empty lane. `shown` counts the face
    // values inside the station's window.
    std::vector<int> values(int distance, int *shown = nullptr) const;

private:
    Geometry m_geometry;
    std::vector<int> m_lane;
    int m_window = 1 << 30;
};
