#include "acquisition/LinkWatch.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using WatchClock = LinkWatch::Clock;

// How long the watch waits after `step` (which restarts its clock) before it
// calls the link silent: more than `limitMs` - 1 and at most `limitMs`.
void expectSilentAfter(LinkWatch &watch, const std::function<void()> &step, int limitMs)
{
    const auto before = WatchClock::now();
    step();
    const auto after = WatchClock::now();
    EXPECT_FALSE(watch.isSilentAt(before + std::chrono::milliseconds(limitMs - 1))) << limitMs;
    EXPECT_TRUE(watch.isSilentAt(after + std::chrono::milliseconds(limitMs))) << limitMs;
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
