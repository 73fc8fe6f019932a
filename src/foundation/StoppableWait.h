#pragma once

#include <atomic>

// A wait on a device thread that ends early when the thread is told to stop,
// so that a shutdown never waits out a start-up sequence or a retry period.
class StoppableWait
{
public:
    // Sleeps `milliseconds` in short steps while `running` holds. True when
    // the whole time passed, false when `running` was cleared first.
    static bool pause(const std::atomic<bool> &running, int milliseconds);
};
