#include "acquisition/RejoiningLink.h"

#include "acquisition/leuze/AsciiRemoteProtocol.h"
#include "acquisition/leuze/Connection.h"
#include "foundation/StoppableWait.h"

#include <algorithm>
#include <chrono>
#include <thread>

RejoiningLink::RejoiningLink(std::unique_ptr<Leuze::Connection> &connection,
    std::unique_ptr<Leuze::ROD4::AsciiRemoteProtocol> &protocol, const std::atomic<bool> &running)
    : m_connection(connection)
    , m_protocol(protocol)
    , m_running(running)
{ }

void RejoiningLink::begin(bool startedUp, const QString &failure)
{
    if (m_protocol)
        m_protocol->setReceiveTimeout(LookMs);
    m_watch.reset();
    m_lost.store(false);
    if (startedUp)
        m_watch.expectStream();
    else if (m_running.load())
        linkDown(failure);
}

bool RejoiningLink::nextTelegram(char **text, int *length)
{
    if (m_watch.isLost()) {
        rejoin();
        return false;
    }
    if (m_protocol->receiveTelegram(text, length))
        return true;
    // Nothing complete yet: sleep until bytes arrive instead of spinning (a
    // poll that returns as soon as they do).
    if (!m_running.load())
        return false; // shutting down: the owner closes the link
    if (!m_connection->isOpen())
        linkDown(QStringLiteral("connection closed"));
    else if (m_watch.isSilent())
        linkDown(QStringLiteral("no frames"));
    else
        m_connection->waitForReadyRead(20);
    return false;
}

void RejoiningLink::telegramHandled(bool frame)
{
    if (!frame) {
        // Answers and cut-off or foreign telegrams are no frames: a link that
        // brings nothing else is as good as silent.
        if (m_watch.isSilent())
            linkDown(QStringLiteral("no frames"));
        return;
    }
    if (m_watch.frameArrived()) {
        m_lost.store(false);
        if (m_steps.restored)
            m_steps.restored();
    }
}

void RejoiningLink::linkDown(const QString &reason)
{
    m_connection->close();
    if (!m_watch.linkDown())
        return; // a retry that failed: the same fault
    m_lost.store(true);
    if (m_steps.lost)
        m_steps.lost(reason);
}

bool RejoiningLink::rejoin()
{
    using namespace std::chrono;
    const auto wait = duration_cast<milliseconds>(m_watch.nextRetry() - LinkWatch::Clock::now());
    if (wait.count() > 0 && !pause(int(wait.count())))
        return false;
    m_watch.retrying();
    m_connection->open();
    if (!m_connection->isOpen()) {
        m_watch.linkDown();
        return false;
    }
    // A fresh protocol: no byte of the lost link is kept.
    std::atomic<double> *caughtUp = m_protocol ? m_protocol->caughtUpSink() : nullptr;
    m_protocol = std::make_unique<Leuze::ROD4::AsciiRemoteProtocol>();
    m_protocol->setConnection(m_connection.get());
    m_protocol->setCaughtUpSink(caughtUp);
    m_protocol->setReceiveTimeout(LookMs);
    if (!m_steps.startUp || !m_steps.startUp()) {
        m_connection->close();
        m_watch.linkDown();
        return false;
    }
    m_watch.expectStream();
    return true;
}

bool RejoiningLink::pause(int milliseconds) const
{
    return StoppableWait::pause(m_running, milliseconds);
}
