#pragma once

#include <QMutex>

#include <array>
#include <optional>

// The last front distances with the station-clock time each was received, so
// that a side frame can take the one that was current when the frame itself
// was received, however late it is handled. Safe to use from several threads.
class DistanceHistory
{
public:
    // About five seconds of a 25 Hz scanner.
    static constexpr int Capacity = 128;

    // A distance received at this time. Times are expected in order; an older
    // time than the newest replaces nothing and is dropped.
    void add(double time, int distance);
    // The newest distance received at or before the time; nothing when every
    // known one came later (or none is known).
    std::optional<int> at(double time) const;
    void clear();

private:
    struct Entry {
        double time = 0.0;
        int distance = 0;
    };
    mutable QMutex m_lock;
    std::array<Entry, Capacity> m_entries {};
    int m_next = 0; // where the next entry goes
    int m_count = 0;
};
