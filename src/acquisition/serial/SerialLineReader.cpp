/*
 * Runs the read loop shared by serial devices. open() stops any earlier reader, builds the line
 * settings from the baud rate and starts run() even when the port did not open, leaving the
 * ReopeningPort to retry it. run() checks the line, waits for input and stamps a read with
 * StationClock::now() before handing it to the derived bytesRead(). m_lost is exchanged in the
 * lost and restored steps and in open(), so each fault is logged and signalled only once.
 */
#include "acquisition/serial/SerialLineReader.h"

#include "acquisition/serial/StationClock.h"
#include "acquisition/serial/cnComm.h"
#include "foundation/LoggingCategories.h"

#include <chrono>
#include <system_error>

SerialLineReader::SerialLineReader(
    const char *logName, ReopeningPort::Silence silence, QObject *parent)
    : QObject(parent)
    , m_logName(logName)
{
    m_link.setSilence(silence);
    m_link.setSteps({
        [this] { return openLine(); },
        [this](const QString &reason) {
            // What the line brought is forgotten before the device is seen
            // lost: whoever sees it lost finds no reading of it.
            linkLost();
            // The exchange returns the previous flag, so a second report of the same fault ends
            // here.
            if (m_lost.exchange(true))
                return;
            qCWarning(lcAcquisition).noquote()
                << m_logName << "on COM" + QString::number(m_port) << "lost:" << reason;
            emit LinkLost(reason);
        },
        [this] {
            // Bytes on a line that was never reported lost bring no message.
            if (!m_lost.exchange(false))
                return;
            qCInfo(lcAcquisition).noquote()
                << m_logName << "on COM" + QString::number(m_port) << "is back";
            emit LinkRestored();
        },
    });
}

SerialLineReader::~SerialLineReader()
{
    stopReader();
}

bool SerialLineReader::open(int port, int baud)
{
    // The old thread reads m_comm, so it is joined before the port is destroyed.
    stopReader();
    m_comm.reset();
    m_link.reset();
    // This check follows the stop, so an out-of-range port also leaves the earlier reader ended
    // and its port closed.
    if (port < cnComm::FirstPort || port > cnComm::LastPort) {
        qCWarning(lcAcquisition) << m_logName << ": no serial port" << port;
        return false;
    }
    m_port = port;
    // For example, 9600 gives "9600,8,n,1".
    m_settings = QByteArray::number(baud) + ",8,n,1";
    m_comm = std::make_unique<cnComm>(true, cnComm::Overlapped);
    const bool opened = openLine();
    if (!opened) {
        qCWarning(lcAcquisition) << m_logName << ": cannot open serial port" << port << "at" << baud
                                 << "baud";
        // In the same order as the lost step: the derived state is cleared before the flag is set.
        linkLost();
        if (!m_lost.exchange(true))
            emit LinkLost(QStringLiteral("port not opened"));
    }
    // Started even when the port did not open; begin() sees the closed line and the reader keeps
    // retrying it.
    m_running.store(true);
    try {
        m_thread = std::thread(&SerialLineReader::run, this);
    } catch (const std::system_error &e) {
        qCWarning(lcAcquisition) << m_logName << "reader not started:" << e.what();
        m_running.store(false);
        return false;
    }
    return opened;
}

bool SerialLineReader::isOpen() const
{
    return m_comm && m_comm->isOpen();
}

void SerialLineReader::close()
{
    stopReader();
    m_comm.reset();
    m_link.reset();
    // Cleared without LinkRestored, since the reader is gone.
    m_lost.store(false);
}

void SerialLineReader::stopReader()
{
    m_running.store(false);
    if (m_thread.joinable())
        m_thread.join();
}

bool SerialLineReader::openLine()
{
    return m_comm->open(m_port, m_settings.constData());
}

void SerialLineReader::run()
{
    char buffer[ReadCapacity];
    m_link.begin(m_comm.get());
    while (m_running.load()) {
        if (!m_link.check())
            continue;
        if (!m_comm->waitForInput(20))
            continue;
        // Taken when the bytes are there, before anything else is done.
        const double stamp = StationClock::now();
        const int n = m_comm->read(buffer, sizeof buffer, 20);
        if (n <= 0) {
            // A hang-up wakes the wait too: a short nap until check() sees it.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        // Reported before decoding, so a lost line is told back before bytesRead() sees its first
        // bytes.
        m_link.bytesArrived();
        bytesRead(buffer, n, stamp);
    }
}
