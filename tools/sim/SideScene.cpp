/*
 * Produces a side scanner's ranges for a frame. It takes the recorded scan of its side, or the
 * record's background when the frame has none, and fills beams outside the record's window from
 * the synthetic lane geometry.
 */
#include "SideScene.h"

#include "acquisition/SyntheticBackground.h"

SideScene::SideScene(const RecordedPassage &passage, bool left, int laneX, int laneY, int rotate)
    : m_passage(passage)
    , m_left(left)
    , m_laneX(laneX)
    , m_laneY(laneY)
    , m_rotate(rotate)
{ }

std::vector<int> SideScene::ranges(const LaneFrame &frame, int first, int last)
{
    const RecordedPassage::Side &side = m_passage.side(m_left);
    const std::vector<int> *scan = m_left ? frame.left : frame.right;
    const std::vector<int> &recorded = scan ? *scan : side.background;
    const std::vector<int> lane
        = SyntheticBackground::compute(m_laneX, m_laneY, first, last - first, m_rotate);
    std::vector<int> out(size_t(std::max(0, last - first)));
    for (int b = first; b < last; ++b) {
        // i maps beam b into the record; e.g. with a record starting at 265, beam 270 reads
        // recorded[5].
        const int i = b - side.first;
        out[size_t(b - first)]
            = i >= 0 && i < int(recorded.size()) ? recorded[size_t(i)] : lane[size_t(b - first)];
    }
    return out;
}
