/*
 * Maps a pseudo-terminal to the station file's COM port, polls it every 20 ms and prints each
 * frame the SignFrameReader decodes from the bytes the station wrote. Lane frames only note when a
 * vehicle was last in the lane. That time and the time of the last bytes received decide when the
 * lane may finish.
 */
#include "SimulatedLedSign.h"

SimulatedLedSign::SimulatedLedSign(int port, const QString &stationFile,
    std::function<void(const QString &)> printer, QObject *parent)
    : SimulatedDevice(parent)
    , m_port(port)
    , m_stationFile(stationFile)
    , m_printer(std::move(printer))
{
    m_poll.setInterval(20);
    connect(&m_poll, &QTimer::timeout, this, &SimulatedLedSign::poll);
}

bool SimulatedLedSign::start(QString &error)
{
    if (!m_line.mapToPort(m_port, m_stationFile)) {
        error = QStringLiteral("cannot set up the LED sign's line for COM%1").arg(m_port);
        return false;
    }
    m_poll.start();
    return true;
}

QString SimulatedLedSign::description() const
{
    return QStringLiteral("LED sign COM%1 %2").arg(m_port).arg(m_line.path());
}

QString SimulatedLedSign::describe(const SignFrameReader::Frame &frame)
{
    // Lines are 32 dots high.
    const int line = frame.y / 32 + 1;
    QString text = SignFrameReader::isBlank(frame.text)
        ? QStringLiteral("sign line %1 cleared").arg(line)
        : QStringLiteral("sign line %1: %2").arg(line).arg(frame.text);
    if (!frame.lengthMatches)
        text += QStringLiteral(" (length bytes do not match the text)");
    return text;
}

void SimulatedLedSign::sendFrame(const LaneFrame &frame)
{
    if (frame.vehicle)
        m_lastVehicle.start();
}

bool SimulatedLedSign::isFlushed() const
{
    // A timer that was never started counts as elapsed, so a lane that saw neither a vehicle nor
    // sign traffic is flushed at once.
    return (!m_lastVehicle.isValid() || m_lastVehicle.elapsed() > ResultWaitMs)
        && (!m_lastBytes.isValid() || m_lastBytes.elapsed() > QuietMs);
}

void SimulatedLedSign::poll()
{
    const QByteArray received = m_line.receive(0);
    if (received.isEmpty())
        return;
    // Only arriving bytes restart the quiet timer; empty polls leave it running.
    m_lastBytes.start();
    for (const SignFrameReader::Frame &frame : m_reader.feed(received)) {
        if (m_printer)
            m_printer(describe(frame));
    }
}
