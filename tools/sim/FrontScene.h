#pragma once

#include "Rod4Scene.h"

#include <functional>

// The front scanner looking along the lane. The empty lane is the station's
// own synthetic front background (the same floor and boundary planes); with a
// vehicle, the beams that would reach a vertical face at the front distance D
// before the empty lane show it, each at a range whose horizontal part
// truncates to exactly D, so the station's front detection reports D.
class FrontScene : public Rod4Scene
{
public:
    struct Geometry {
        int start = 280; // the station's FrontStart: its background starts here
        int end = 500;
        int rotate = 0;
        int x = 5500;
        int y = 1900;
    };
    explicit FrontScene(const Geometry &geometry);
    std::vector<int> ranges(const LaneFrame &frame, int first, int last) override;

    // Number of beams that show a face at distance D in the window.
    int faceBeams(int distance, int first, int last) const;
    // Called once with a distance the geometry cannot show.
    void setWarning(std::function<void(int distance)> warning) { m_warning = std::move(warning); }

private:
    std::vector<int> emptyLane(int first, int last) const;
    // The range of beam b that shows a face at distance D, or -1.
    int faceRange(int beam, int distance, int laneRange) const;

    Geometry m_geometry;
    std::function<void(int)> m_warning;
    bool m_warned = false;
};
