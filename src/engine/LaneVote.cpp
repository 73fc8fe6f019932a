/*
 * Keeps per-side presence windows and follows a vehicle that no passage records, from its first
 * occupied frame until the lane is known empty again. vote() and forget() feed the windows,
 * knownEmpty() judges them, and track(), called per frame, hands the vehicle back once unless
 * quietUntilEmpty() silenced it.
 */
#include "engine/LaneVote.h"

#include <algorithm>

void LaneVote::vote(bool left, bool present, int n)
{
    std::deque<bool> &window = left ? m_left : m_right;
    window.push_back(present);
    // Pushing before trimming leaves at most n - 1 votes: with n = 30 the 30th push is trimmed
    // back to 29, and n of 1 or less leaves the window empty.
    while (int(window.size()) >= std::max(1, n))
        window.pop_front();
}

void LaneVote::forget(bool left)
{
    (left ? m_left : m_right).clear();
}

bool LaneVote::occupied() const
{
    const auto seen
        = [](const std::deque<bool> &w) { return std::find(w.begin(), w.end(), true) != w.end(); };
    return seen(m_left) || seen(m_right);
}

bool LaneVote::knownEmpty(int n, bool leftLive, bool rightLive) const
{
    const int full = std::max(1, n - 1);
    if (occupied() || (leftLive && m_left.empty()) || (rightLive && m_right.empty()))
        return false;
    return (leftLive && int(m_left.size()) >= full) || (rightLive && int(m_right.size()) >= full);
}

std::optional<LaneVote::Unmeasured> LaneVote::track(
    int reason, int n, bool report, double frameTime, double now, bool leftLive, bool rightLive)
{
    if (!m_vehicle.active) {
        if (!occupied() || !report)
            return std::nullopt;
        // When the frame arrived, on the wall clock.
        QDateTime seen = QDateTime::currentDateTime();
        const double lag = now - frameTime;
        // The wall-clock time is moved back by the frame's age only for a positive lag under an
        // hour; otherwise the handling time stands.
        if (frameTime > 0.0 && lag > 0.0 && lag < 3600.0)
            seen = seen.addMSecs(-qint64(lag * 1000.0));
        m_vehicle = { true, false, { reason, seen } };
        return std::nullopt;
    }
    if (!knownEmpty(n, leftLive, rightLive))
        return std::nullopt;
    const Vehicle left = m_vehicle;
    m_vehicle = {};
    if (left.quiet)
        return std::nullopt;
    return left.what;
}

void LaneVote::quietUntilEmpty()
{
    m_vehicle = { true, true, {} };
}
