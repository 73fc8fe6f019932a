#include "engine/PassageTimes.h"

#include <algorithm>

void PassageTimes::begin(double time)
{
    QMutexLocker lock(&m_lock);
    m_span = { m_span.number + 1, time, -1.0 };
}

// A passage that is over keeps the time it ended at.
void PassageTimes::end(double time)
{
    QMutexLocker lock(&m_lock);
    if (m_span.began() && !m_span.ended())
        m_span.left = std::max(time, m_span.entered);
}

PassageSpan PassageTimes::last() const
{
    QMutexLocker lock(&m_lock);
    return m_span;
}
