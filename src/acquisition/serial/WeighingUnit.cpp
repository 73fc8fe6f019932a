/*
 * The reader thread feeds raw bytes to the decoder and, only when it reports a whole weight,
 * stores the weight with its time stamp and raises a fresh flag. poll(), run from the owner's
 * timer, takes the flag and copies the weight for currentWeight(). A lost link clears the decoder
 * and the time, and one mutex guards all of this state.
 */
#include "acquisition/serial/WeighingUnit.h"

WeighingUnit::WeighingUnit(QObject *parent)
    : SerialLineReader("weighing unit", ReopeningPort::Silence::Ignored, parent)
{
    m_timer.setInterval(PollMs);
}

WeighingUnit::~WeighingUnit()
{
    stopReader();
}

void WeighingUnit::bytesRead(const char *data, int length, double stamp)
{
    std::lock_guard lock(m_mutex);
    if (!m_decoder.feed(data, length))
        return;
    m_latest = m_decoder.weight();
    m_latestTime = stamp;
    m_fresh = true;
}

void WeighingUnit::linkLost()
{
    std::lock_guard lock(m_mutex);
    m_decoder.clear();
    m_latestTime = -1.0;
    m_fresh = false;
}

bool WeighingUnit::poll()
{
    std::lock_guard lock(m_mutex);
    if (!m_fresh)
        return false;
    m_fresh = false;
    m_weight = m_latest;
    return true;
}

double WeighingUnit::readingTime() const
{
    std::lock_guard lock(m_mutex);
    return m_latestTime;
}

int WeighingUnit::framesSkipped() const
{
    std::lock_guard lock(m_mutex);
    return m_decoder.framesSkipped();
}
