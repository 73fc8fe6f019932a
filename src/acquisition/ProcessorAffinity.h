#pragma once

#include <thread>

// Keeps the scanner threads apart on the station PCs: on a machine with exactly
// 8 logical processors a thread goes to its processor for 8, with exactly 4 to
// its processor for 4; on any other machine it stays unpinned.
class ProcessorAffinity
{
public:
    // The processor for this machine, or -1 when threads stay unpinned.
    static int processorFor(int processorCount, int processorOf8, int processorOf4);
    // Pins the thread; true when it was pinned.
    static bool pin(std::thread &thread, int processorOf8, int processorOf4);
};
