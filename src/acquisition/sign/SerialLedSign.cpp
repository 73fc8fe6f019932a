/*
 * Callers on any thread turn texts into byte frames and queue them as sequences of steps. One
 * worker thread, started by open(), plays one sequence at a time, writing each frame in two parts
 * and pausing where a step asks. The reopening link, checked on every worker pass, reopens a port
 * that hung up and emits LinkLost and LinkRestored. The queue is capped at MaxWaiting, and
 * waitUntilIdle blocks until it is empty and nothing is playing.
 */
#include "acquisition/sign/SerialLedSign.h"

#include "acquisition/serial/cnComm.h"
#include "foundation/LoggingCategories.h"

#include <chrono>

SerialLedSign::SerialLedSign()
{
    m_link.setSilence(ReopeningPort::Silence::Ignored);
    // The reopen step uses the number and settings saved by open(), which stores them before it
    // starts the worker.
    m_link.setSteps({
        [this] { return m_port->open(m_portNumber, m_settings.constData()); },
        [this](const QString &reason) {
            qCWarning(lcSign).noquote()
                << "serial LED sign on COM" + QString::number(m_portNumber) << "lost:" << reason;
            emit LinkLost(reason);
        },
        [this] {
            qCInfo(lcSign).noquote()
                << "serial LED sign on COM" + QString::number(m_portNumber) << "is back";
            emit LinkRestored();
        },
    });
}

// m_closing is set under the lock so the worker's wait predicate sees it. An open line makes the
// worker return only once the queue is empty. m_port is reset only after the join, since the
// worker writes through it.
SerialLedSign::~SerialLedSign()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    // A lost line gives up at once; an open one plays what is queued.
    if (m_link.isLost())
        m_running.store(false);
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_port.reset();
}

// A second call opens nothing new and only reports whether the first port is open. The port is
// stored only after it opens, so a failed call leaves no port and enqueue drops every message.
// Example: port 3 at 19200 baud gives the settings "19200,8,n,1".
bool SerialLedSign::open(int port, int baud)
{
    if (m_port)
        return m_port->isOpen();
    auto comm = std::make_unique<cnComm>(true, cnComm::Overlapped);
    const QByteArray settings = QByteArray::number(baud) + ",8,n,1";
    if (!comm->open(port, settings.constData())) {
        qCWarning(lcSign) << "serial LED sign: cannot open COM" << port << "at" << baud << "baud";
        return false;
    }
    m_port = std::move(comm);
    m_portNumber = port;
    m_settings = settings;
    m_running.store(true);
    m_thread = std::thread(&SerialLedSign::run, this);
    qCInfo(lcSign) << "serial LED sign on" << m_port->deviceName() << "at" << baud << "baud";
    return true;
}

bool SerialLedSign::isOpen() const
{
    return m_port && m_port->isOpen();
}

SerialLedSign::Placement SerialLedSign::line1()
{
    return { 0, 0, 32, 32, 0, 2, 1, 0, 0 };
}

SerialLedSign::Placement SerialLedSign::line2()
{
    return { 0, 32, 32, 32, 2, 2, 1, 0, 0 };
}

SerialLedSign::Placement SerialLedSign::resultLine2()
{
    return { 0, 32, 32, 32, 2, 2, 3, 2, 0 };
}

// Counts below 0 become 0. Kind 0 writes count ideographic spaces (U+3000) with width 3 * count,
// and any other kind writes count ASCII spaces with width 4 * count; count 8 with kind 0 gives
// width 24.
QByteArray SerialLedSign::clearFrame(int x, int y, int count, int kind)
{
    count = qMax(0, count);
    Placement p;
    p.x = x;
    p.y = y;
    p.height = 32;
    p.p5 = 2;
    if (kind == 0) {
        p.width = 3 * count;
        return SerialSignFrame::frame(QString(count, QChar(0x3000)), p);
    }
    p.width = 4 * count;
    return SerialSignFrame::frame(QString(count, QLatin1Char(' ')), p);
}

void SerialLedSign::sendText(const QString &text, const Placement &placement)
{
    enqueue({ { SerialSignFrame::frame(text, placement), 0 } });
}

void SerialLedSign::clearLine(int x, int y, int count, int kind)
{
    enqueue({ { clearFrame(x, y, count, kind), 0 } });
}

// Playing the four steps as one sequence keeps other messages from landing between them: both
// lines are cleared, each followed by ClearPauseMs, then the first line, LinePauseMs, then the
// second line.
void SerialLedSign::showMessage(
    const QString &first, const QString &second, const Placement &secondPlacement)
{
    enqueue({
        { clearFrame(0, 0, 8, 0), ClearPauseMs },
        { clearFrame(0, 32, 8, 0), ClearPauseMs },
        { SerialSignFrame::frame(first, line1()), LinePauseMs },
        { SerialSignFrame::frame(second, secondPlacement), 0 },
    });
}

void SerialLedSign::enqueue(Sequence sequence)
{
    // Never opened: no sign. A lost line keeps the messages for its return.
    if (!m_port)
        return;
    {
        std::lock_guard lock(m_mutex);
        // At MaxWaiting waiting sequences the oldest is dropped so that the newest is always kept;
        // the sequence now playing is no longer in the queue and is not touched.
        if (int(m_waiting.size()) >= MaxWaiting) {
            qCWarning(lcSign) << "serial LED sign: messages pile up; the oldest waiting one "
                                 "is dropped";
            m_waiting.pop_front();
        }
        m_waiting.push_back(std::move(sequence));
    }
    m_wake.notify_one();
}

// False when timeoutMs passes first. The worker signals m_idle only when a sequence finishes with
// nothing waiting.
bool SerialLedSign::waitUntilIdle(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
        [this] { return m_waiting.empty() && !m_playing; });
}

// A frame shorter than HeaderSize goes out in a single write.
void SerialLedSign::writeFrame(const QByteArray &frame)
{
    // Header and body in two writes, as the sign reads them.
    const int header = qMin(int(frame.size()), SerialSignFrame::HeaderSize);
    m_port->write(frame.constData(), header);
    if (frame.size() > header)
        m_port->write(frame.constData() + header, int(frame.size() - header));
}

// The link begins on the worker thread. The mutex is released around check(), so enqueue is not
// held up while a line is being reopened.
void SerialLedSign::run()
{
    m_link.begin(m_port.get());
    std::unique_lock lock(m_mutex);
    for (;;) {
        lock.unlock();
        // Brings a line that hung up back; naps a little while it is lost.
        const bool lineUp = m_link.check();
        lock.lock();
        if (!lineUp) {
            // While the line is down, closing ends the worker only when the link counts as lost or
            // m_running was cleared; otherwise it keeps checking so that queued messages can still
            // go out.
            if (m_closing && (m_link.isLost() || !m_running.load()))
                return;
            continue;
        }
        if (m_waiting.empty()) {
            if (m_closing)
                return;
            // Woken for a message, or after a while to look at the line.
            m_wake.wait_for(lock, std::chrono::milliseconds(LineCheckMs),
                [this] { return m_closing || !m_waiting.empty(); });
            // After a wake-up or a timeout the loop checks the line again before it takes a
            // message.
            continue;
        }
        // The sequence leaves the queue and m_playing is set under one lock, so waitUntilIdle
        // never sees an empty queue while frames are still being written. The frames themselves
        // are written unlocked.
        Sequence sequence = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_playing = true;
        lock.unlock();
        for (const Step &step : sequence) {
            writeFrame(step.frame);
            if (step.pauseAfterMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseAfterMs));
        }
        lock.lock();
        m_playing = false;
        if (m_waiting.empty())
            m_idle.notify_all();
    }
}
