/*
 * Drives a LinkWatch from a QTimer on the owning thread: each tick, check closes a silent link,
 * and once the link is lost it runs reopen whenever a retry is due; scanArrived reports the
 * device's return.
 */
#include "acquisition/EventLinkWatch.h"

#include <algorithm>

EventLinkWatch::EventLinkWatch(Steps steps, QObject *parent)
    : QObject(parent)
    , m_steps(std::move(steps))
{
    connect(&m_clock, &QTimer::timeout, this, &EventLinkWatch::check);
}

void EventLinkWatch::setTimes(int silenceMs, int retryMs)
{
    m_watch.setTimes(silenceMs, retryMs);
}

void EventLinkWatch::start()
{
    m_watch.reset();
    m_running = true;
    // A few looks per silence limit keep the loss within a fraction of it.
    const int shortest = std::min(m_watch.silenceLimit(), m_watch.retryPeriod());
    // With the defaults of 1000 and 2000 ms, 1000 / 5 = 200 is clamped to a 100 ms tick; a 20 ms
    // limit gives 4, which is raised to 5.
    m_clock.start(std::clamp(shortest / 5, 5, 100));
}

void EventLinkWatch::stop()
{
    m_running = false;
    m_clock.stop();
}

void EventLinkWatch::scanArrived()
{
    if (m_running && m_watch.frameArrived())
        emit Restored();
}

void EventLinkWatch::linkClosed(const QString &reason)
{
    if (!m_running)
        return;
    // The close step runs on every closure while running, including a failed retry, but Lost is
    // emitted only for a new fault.
    if (m_steps.close)
        m_steps.close();
    if (m_watch.linkDown())
        emit Lost(reason);
}

void EventLinkWatch::check()
{
    if (!m_running)
        return;
    if (m_watch.isLost()) {
        if (LinkWatch::Clock::now() < m_watch.nextRetry())
            return;
        // Marking the retry first sets the next due time and Rejoining, and expectStream gives the
        // reopened link the longer first-frame limit.
        m_watch.retrying();
        m_watch.expectStream();
        if (m_steps.reopen)
            m_steps.reopen();
        return;
    }
    if (m_watch.isSilent())
        linkClosed(QStringLiteral("no frames"));
}
