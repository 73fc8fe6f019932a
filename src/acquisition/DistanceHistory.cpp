/*
 * Keeps the last Capacity timed distances in a ring under one mutex: add writes at m_next and
 * wraps round, overwriting the oldest once full, while at walks back from the newest.
 */
#include "acquisition/DistanceHistory.h"

void DistanceHistory::add(double time, int distance)
{
    QMutexLocker lock(&m_lock);
    if (m_count > 0) {
        // The newest entry sits just behind m_next, so with m_next at 0 after a wrap it is index
        // 127; an equal time is still accepted.
        const Entry &newest = m_entries[size_t((m_next + Capacity - 1) % Capacity)];
        if (time < newest.time)
            return;
    }
    m_entries[size_t(m_next)] = { time, distance };
    m_next = (m_next + 1) % Capacity;
    if (m_count < Capacity)
        ++m_count;
}

std::optional<int> DistanceHistory::at(double time) const
{
    QMutexLocker lock(&m_lock);
    // From the newest back to the oldest kept.
    for (int k = 1; k <= m_count; ++k) {
        // Since kept times never decrease, the first entry at or before the time is the newest
        // such one.
        const Entry &e = m_entries[size_t((m_next + Capacity - k) % Capacity)];
        if (e.time <= time)
            return e.distance;
    }
    return std::nullopt;
}

void DistanceHistory::clear()
{
    QMutexLocker lock(&m_lock);
    // Old entries stay in the array, but a zero count hides them from at.
    m_next = 0;
    m_count = 0;
}
