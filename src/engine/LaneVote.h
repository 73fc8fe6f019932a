#pragma once

#include <QDateTime>

#include <deque>
#include <optional>

// The presence windows of the two side scanners, and the vehicle in the lane
// that no passage records. Every side frame votes, armed or not, so that the
// windows always hold the last n - 1 votes of each side in the order the frames
// arrived. Used by the engine under the station lock.
class LaneVote
{
public:
    // A vehicle seen while no passage recorded it.
    struct Unmeasured {
        int reason = 0;
        QDateTime seen;
    };

    // One frame's vote; the window keeps the last n - 1.
    void vote(bool left, bool present, int n);
    // A side's votes are stale (its scanner was lost).
    void forget(bool left);
    // Any vote of either window saw an object.
    bool occupied() const;
    // Nothing in either window, both sides heard from, and one side has
    // watched the empty lane for a whole window (n - 1 frames, as at the end
    // of a passage). Both side scanners look at the same cross-section: a
    // side that has just come back needs only its first empty frame beside
    // the other's window. A side whose scanner is lost (live false) is not
    // waited for; with both lost nothing is known.
    bool knownEmpty(int n, bool leftLive = true, bool rightLive = true) const;

    // Accounts for a vehicle in the lane that no passage records: it is
    // noted with the reason at its first frame (when `report` is true), and
    // handed back once the lane is known empty again. frameTime is the
    // station-clock time of the frame, `now` the station clock; leftLive and
    // rightLive as for knownEmpty().
    std::optional<Unmeasured> track(int reason, int n, bool report, double frameTime, double now,
        bool leftLive = true, bool rightLive = true);
    // The rest of a passage cut short: no report of its own when it leaves.
    void quietUntilEmpty();
    void forgetVehicle() { m_vehicle = {}; }

private:
    std::deque<bool> m_left;
    std::deque<bool> m_right;
    struct Vehicle {
        bool active = false;
        bool quiet = false;
        Unmeasured what;
    } m_vehicle;
};
