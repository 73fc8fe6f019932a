#pragma once

#include "engine/PassageSpan.h"

#include <QMutex>

// The span of the newest passage, kept by the thread that votes on the
// vehicle's presence and read by any other.
class PassageTimes
{
public:
    // A new passage begins with its entering frame's time.
    void begin(double time);
    // The passage under way (if any) ends at this time.
    void end(double time);
    PassageSpan last() const;

private:
    mutable QMutex m_lock;
    PassageSpan m_span;
};
