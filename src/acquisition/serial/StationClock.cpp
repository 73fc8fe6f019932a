#include "acquisition/serial/StationClock.h"

#include <atomic>
#include <chrono>

namespace {

long long monotonicNanoseconds()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// The zero point lives apart from the clock objects, so a reader never touches
// a clock that another thread is destroying.
std::atomic<long long> stationZero { monotonicNanoseconds() };
std::atomic<const StationClock *> stationClock { nullptr };

} // namespace

StationClock::StationClock()
    : m_startNanoseconds(monotonicNanoseconds())
{
    stationZero.store(m_startNanoseconds);
    stationClock.store(this);
}

StationClock::~StationClock()
{
    const StationClock *self = this;
    stationClock.compare_exchange_strong(self, nullptr);
}

double StationClock::elapsed() const
{
    return double(monotonicNanoseconds() - m_startNanoseconds) / 1e9;
}

double StationClock::now()
{
    return double(monotonicNanoseconds() - stationZero.load()) / 1e9;
}

bool StationClock::exists()
{
    return stationClock.load() != nullptr;
}
