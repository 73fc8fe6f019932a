/*
 * Sleeps in steps of at most 10 ms and checks the flag before each step, so a cleared flag is
 * noticed within about one step.
 */
#include "foundation/StoppableWait.h"

#include <algorithm>
#include <chrono>
#include <thread>

bool StoppableWait::pause(const std::atomic<bool> &running, int milliseconds)
{
    using namespace std::chrono;
    const auto end = steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (running.load()) {
        const auto now = steady_clock::now();
        if (now >= end)
            return true;
        std::this_thread::sleep_for(std::min<steady_clock::duration>(end - now, 10ms));
    }
    return false;
}
