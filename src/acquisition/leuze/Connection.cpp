/*
 * Gives the link base its destructor and a short default wait.
 */
#include "acquisition/leuze/Connection.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace Leuze {

Connection::~Connection() = default;

bool Connection::waitForReadyRead(int msecs)
{
    // Clamped to 0..1 ms, so any longer request returns after one millisecond.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(msecs, 0, 1)));
    return true;
}

} // namespace Leuze
