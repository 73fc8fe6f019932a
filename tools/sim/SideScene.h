#pragma once

#include "RecordedPassage.h"
#include "Rod4Scene.h"

// A side scanner: the recorded scans of its side; the record's background line
// for the empty lane; beams outside the record's window from the lane geometry
// (a floor y mm below, a boundary x mm to the side).
class SideScene : public Rod4Scene
{
public:
    SideScene(const RecordedPassage &passage, bool left, int laneX, int laneY, int rotate);
    std::vector<int> ranges(const LaneFrame &frame, int first, int last) override;

private:
    const RecordedPassage &m_passage;
    bool m_left;
    int m_laneX;
    int m_laneY;
    int m_rotate;
};
