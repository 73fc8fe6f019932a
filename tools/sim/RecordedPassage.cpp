/*
 * Reads the left and right side records of one passage and lays their scans out on a shared frame
 * grid. load() reads each side through loadSide() and keeps the shorter of the two estimated
 * periods. layOut() then assigns each scan to a slot by its time and gives every slot a front
 * distance. Each side keeps its beam window, its background line and its scans. Slots refer to the
 * scans by index, and slot() turns one slot into a LaneFrame.
 */
#include "RecordedPassage.h"

#include "foundation/RecordFile.h"
#include "foundation/RecordTokenizer.h"

#include <algorithm>
#include <cmath>

namespace {

std::vector<int> beamValues(const QList<QByteArrayView> &tokens, int from)
{
    // Every beam value is followed by a tab: the token after the last tab is not a beam.
    std::vector<int> values;
    // The bound i + 1 < size leaves out the final token; e.g. five tokens read from index 0 give
    // four values.
    for (int i = from; i + 1 < tokens.size(); ++i)
        values.push_back(RecordTokenizer::toInt(tokens[i]));
    return values;
}

} // namespace

bool RecordedPassage::loadSide(
    const QString &path, Side &side, std::vector<Scan> &scans, QString &error)
{
    RecordFile file;
    if (!file.open(path)) {
        error = "cannot read " + path;
        return false;
    }
    const auto &lines = file.lines();
    // The first line is the header and the second the background, so fewer than three lines leave
    // no scan line.
    if (lines.size() < 3) {
        error = path + " holds no frame";
        return false;
    }
    const auto header = RecordTokenizer::tokenise(lines[0]);
    side.first = RecordTokenizer::toInt(header.value(1));
    side.last = RecordTokenizer::toInt(header.value(2));
    // The window must lie within beams 0..529 and hold at least one beam.
    if (side.first < 0 || side.last > 529 || side.first >= side.last) {
        error = path + ": beam window out of range";
        return false;
    }
    side.background = beamValues(RecordTokenizer::tokenise(lines[1]), 0);
    // Padding or cutting the background to the window width fixes the length that every scan is
    // resized to below.
    side.background.resize(size_t(side.last - side.first), 0);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const auto tokens = RecordTokenizer::tokenise(lines[i]);
        // Token 1 is the time, token 2 the distance and beams start at token 3; with four or fewer
        // tokens no beam value remains, so the line is skipped.
        if (tokens.size() <= 4)
            continue;
        Scan scan;
        scan.time = RecordTokenizer::toDouble(tokens[1]);
        scan.distance = RecordTokenizer::toInt(tokens[2]);
        scan.ranges = beamValues(tokens, 3);
        scan.ranges.resize(side.background.size(), 0);
        scans.push_back(std::move(scan));
    }
    if (scans.empty()) {
        error = path + " holds no frame";
        return false;
    }
    return true;
}

bool RecordedPassage::load(const QString &prefix, QString &error)
{
    if (!loadSide(prefix + "1.rec", m_left, m_leftScans, error)
        || !loadSide(prefix + "0.rec", m_right, m_rightScans, error))
        return false;
    // Both sides share one grid at the shorter of their two periods.
    m_period = std::min(estimatePeriod(m_leftScans), estimatePeriod(m_rightScans));
    layOut();
    return true;
}

double RecordedPassage::estimatePeriod(const std::vector<Scan> &scans)
{
    // The shortest gap between consecutive frames; times written with 6
    // significant digits carry 10 ms steps, so anything shorter is noise.
    double period = 0.04;
    // Without any gap of at least 5 ms (a single scan, or equal times), the 0.04 s default is
    // returned.
    bool found = false;
    for (size_t i = 1; i < scans.size(); ++i) {
        const double gap = scans[i].time - scans[i - 1].time;
        if (gap >= 0.005 && (!found || gap < period)) {
            period = gap;
            found = true;
        }
    }
    return period;
}

void RecordedPassage::layOut()
{
    // t0 is the earliest first time of either side; slotOf rounds offsets to whole periods, e.g.
    // period 0.04 puts a scan 0.10 s after t0 in slot llround(2.5)=3.
    const double t0 = std::min(m_leftScans.front().time, m_rightScans.front().time);
    auto slotOf = [&](double time) { return std::max(0LL, std::llround((time - t0) / m_period)); };
    long long count = 0;
    for (const auto *scans : { &m_leftScans, &m_rightScans })
        count = std::max(count, slotOf(scans->back().time) + 1);
    // Frames that crowd into one slot move to the next free one.
    count += qsizetype(m_leftScans.size() + m_rightScans.size());
    m_slots.assign(size_t(std::min<long long>(count, 1000000)), Slot {});
    auto place = [&](const std::vector<Scan> &scans, bool left) {
        size_t next = 0;
        for (size_t i = 0; i < scans.size(); ++i) {
            // A scan takes its own slot, or the slot after the previous scan of its side if that
            // is later; e.g. two scans rounding to 5 take 5 and 6, and a third rounding to 6 takes
            // 7.
            size_t k = std::max<size_t>(next, size_t(slotOf(scans[i].time)));
            // Scans that fall beyond the capped grid are dropped.
            if (k >= m_slots.size())
                break;
            (left ? m_slots[k].left : m_slots[k].right) = int(i);
            next = k + 1;
        }
    };
    place(m_leftScans, true);
    place(m_rightScans, false);
    // Trailing slots holding no scan from either side are removed, so slotCount() ends at the last
    // placed scan.
    while (!m_slots.empty() && m_slots.back().left < 0 && m_slots.back().right < 0)
        m_slots.pop_back();
    // The front distance of a slot is the one its scans were tagged with; a
    // slot without scans keeps the previous one.
    int distance = m_leftScans.front().distance;
    for (Slot &s : m_slots) {
        // When both sides fill a slot, the left scan's distance wins.
        if (s.left >= 0)
            distance = m_leftScans[size_t(s.left)].distance;
        else if (s.right >= 0)
            distance = m_rightScans[size_t(s.right)].distance;
        s.distance = distance;
    }
}

LaneFrame RecordedPassage::slot(int k) const
{
    // at() throws for k outside 0..slotCount()-1.
    const Slot &s = m_slots.at(size_t(k));
    LaneFrame frame;
    // Every slot is a vehicle frame, even one holding only one side's scan; a null side makes that
    // SideScene fall back to the record's background.
    frame.vehicle = true;
    frame.frontDistance = s.distance;
    frame.left = s.left >= 0 ? &m_leftScans[size_t(s.left)].ranges : nullptr;
    frame.right = s.right >= 0 ? &m_rightScans[size_t(s.right)].ranges : nullptr;
    return frame;
}

LaneFrame RecordedPassage::emptyFrame(int frontDistance) const
{
    LaneFrame frame;
    // vehicle stays false and both sides stay null, so scenes show the empty lane while the front
    // distance still reaches the devices.
    frame.frontDistance = frontDistance;
    return frame;
}

int RecordedPassage::firstDistance() const
{
    // 0 when no slot exists.
    return m_slots.empty() ? 0 : m_slots.front().distance;
}

int RecordedPassage::lastDistance() const
{
    return m_slots.empty() ? 0 : m_slots.back().distance;
}
