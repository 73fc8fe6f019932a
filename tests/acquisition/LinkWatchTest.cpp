#include "acquisition/LinkWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using WatchClock = LinkWatch::Clock;
using std::chrono::milliseconds;

// The first of the looks at `start` + pace, + 2 pace, ... that finds the link
// silent, in milliseconds after `start`; -1 when none until `untilMs`.
int firstSilentLook(LinkWatch watch, WatchClock::time_point start, int paceMs, int untilMs)
{
    for (int at = paceMs; at <= untilMs; at += paceMs) {
        if (watch.isSilentAt(start + milliseconds(at)))
            return at;
    }
    return -1;
}

// A watch looking every 10 ms after `step` (which restarts its clock) calls the
// link silent once the limit has passed, and not before.
void expectSilentAfter(LinkWatch &watch, const std::function<void()> &step, int limitMs)
{
    const auto before = WatchClock::now();
    step();
    const auto after = WatchClock::now();
    EXPECT_EQ(firstSilentLook(watch, before, 10, limitMs - 10), -1) << limitMs;
    const int silentAt = firstSilentLook(watch, after, 10, 10 * limitMs);
    EXPECT_GT(silentAt, 0) << limitMs;
    EXPECT_LE(silentAt, limitMs) << limitMs;
}

} // namespace

// A device just started gets the retry period for its first frame; once it
// streams, the silence limit holds between frames.
TEST(LinkWatch, TheFirstFrameMayTakeTheRetryPeriodLaterOnesTheSilenceLimit)
{
    struct Case {
        int silenceMs;
        int retryMs;
        int firstFrameLimitMs;
    } cases[] = {
        { 1000, 2000, 2000 }, // the station's times
        { 400, 300, 400 }, // a retry quicker than the silence limit changes nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.silenceMs << "/" << c.retryMs);
        LinkWatch watch;
        watch.setTimes(c.silenceMs, c.retryMs);
        expectSilentAfter(
            watch, [&] { watch.reset(); }, c.firstFrameLimitMs);
        expectSilentAfter(
            watch, [&] { watch.frameArrived(); }, c.silenceMs);
        expectSilentAfter(
            watch, [&] { watch.frameArrived(); }, c.silenceMs);

        // A lost link is not silent, it is retried; the retry waits for a first
        // frame again.
        EXPECT_TRUE(watch.linkDown());
        EXPECT_FALSE(watch.isSilentAt(WatchClock::now() + std::chrono::hours(1)));
        watch.retrying();
        expectSilentAfter(
            watch, [&] { watch.expectStream(); }, c.firstFrameLimitMs);
        EXPECT_TRUE(watch.frameArrived()); // back
    }
}

// The silence is what the watch saw: a look long after the one before counts a
// quarter of the limit, however late it is. A station whose thread was held up
// (or whose whole machine stalled, the device's bytes still on their way) gives
// the device the rest of the limit; a device that stays silent while the watch
// looks is lost after it all the same.
TEST(LinkWatch, ALateLookCountsAQuarterOfTheLimit)
{
    struct Case {
        const char *what;
        int lateMs; // the first look after the frame
        int paceMs; // the looks after that
        int silentAfterLateMs; // the look after the late one that finds it silent
    } cases[] = {
        { "a thread held up for 1.5 s", 1500, 10, 750 },
        { "a machine stalled for a minute", 60000, 10, 750 },
        { "a thread late on every look", 600, 600, 1800 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LinkWatch watch;
        watch.setTimes(1000, 2000);
        watch.frameArrived();
        const auto late = WatchClock::now() + milliseconds(c.lateMs);
        EXPECT_FALSE(watch.isSilentAt(late));
        EXPECT_EQ(firstSilentLook(watch, late, c.paceMs, 100000), c.silentAfterLateMs);
        // A frame after the late look starts the silence afresh.
        const auto before = WatchClock::now();
        watch.frameArrived();
        EXPECT_EQ(firstSilentLook(watch, before, 10, 990), -1);
    }
}
