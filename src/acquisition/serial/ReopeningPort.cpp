#include "acquisition/serial/ReopeningPort.h"

#include "acquisition/serial/cnComm.h"
#include "foundation/StoppableWait.h"

#include <algorithm>
#include <chrono>
#include <thread>

ReopeningPort::ReopeningPort(const std::atomic<bool> &running)
    : m_running(running)
{ }

void ReopeningPort::reset()
{
    m_watch.reset();
    m_lost.store(false);
    m_needsReopen = false;
}

void ReopeningPort::begin(cnComm *comm)
{
    m_comm = comm;
    m_seenBytes = false;
    if (!m_lost.load())
        m_watch.reset();
    if (!m_comm || !m_comm->isOpen())
        m_needsReopen = true;
    m_watch.expectStream();
}

bool ReopeningPort::check()
{
    if (!m_comm)
        return false;
    if (!m_needsReopen && m_comm->isHungUp()) {
        m_comm->close();
        m_needsReopen = true;
        down(QStringLiteral("port closed"));
    }
    if (m_needsReopen)
        return reopenWhenDue();
    const bool watched
        = m_silence == Silence::Lost || (m_silence == Silence::LostAfterFirstBytes && m_seenBytes);
    if (watched && m_watch.isSilent())
        down(QStringLiteral("no data"));
    return true;
}

void ReopeningPort::bytesArrived()
{
    m_seenBytes = true;
    if (m_watch.frameArrived()) {
        m_lost.store(false);
        if (m_steps.restored)
            m_steps.restored();
    }
}

void ReopeningPort::down(const QString &reason)
{
    if (!m_watch.linkDown())
        return; // a retry that failed: the same fault
    m_lost.store(true);
    if (m_steps.lost)
        m_steps.lost(reason);
}

bool ReopeningPort::reopenWhenDue()
{
    using namespace std::chrono;
    if (!m_watch.isLost())
        m_watch.linkDown(); // a line found closed at the start of a run
    const auto wait = duration_cast<milliseconds>(m_watch.nextRetry() - LinkWatch::Clock::now());
    if (wait.count() > 0) {
        // A short nap, so that the thread still sees its running flag.
        pause(int(std::min<long long>(wait.count(), 50)));
        return false;
    }
    m_watch.retrying();
    m_comm->close();
    if (!m_steps.reopen || !m_steps.reopen()) {
        m_watch.linkDown();
        return false;
    }
    m_needsReopen = false;
    m_watch.expectStream();
    // A device that may stay quiet is back as soon as its line is: nothing
    // else would tell it.
    if (m_silence == Silence::Ignored)
        bytesArrived();
    return true;
}

bool ReopeningPort::pause(int milliseconds) const
{
    return StoppableWait::pause(m_running, milliseconds);
}
