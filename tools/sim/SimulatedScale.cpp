/*
 * Simulates a weighing scale that sends one framed weight reading every 50 ms on a pseudo-terminal
 * mapped to a COM port. start maps the line before the timer runs, and a drop only pauses the
 * timer while the line stays mapped.
 */
#include "SimulatedScale.h"

#include <algorithm>

SimulatedScale::SimulatedScale(int weight, int port, const QString &stationFile, QObject *parent)
    : SimulatedDevice(parent)
    , m_weight(weight)
    , m_port(port)
    , m_stationFile(stationFile)
{
    m_timer.setInterval(50);
    // Nobody reading: the frame is dropped, as a real line would lose it.
    connect(&m_timer, &QTimer::timeout, this, [this] { m_line.send(frame(m_weight), 0); });
}

QByteArray SimulatedScale::frame(int weight)
{
    // Out-of-range weights are clamped: -5 sends 000000 and 1234567 sends 999999.
    const QByteArray digits
        = QByteArray::number(std::clamp(weight, 0, 999999)).rightJustified(6, '0');
    QByteArray f = "\x02+" + digits + "0";
    // Example: weight 1234 gives STX "+0012340"; the XOR of those eight characters (STX excluded)
    // is 0x1F, so "1F" and ETX follow.
    char check = 0;
    for (char c : f.mid(1))
        check = char(check ^ c);
    return f + QByteArray(1, check).toHex().toUpper() + "\x03";
}

bool SimulatedScale::start(QString &error)
{
    if (!m_line.mapToPort(m_port, m_stationFile)) {
        error = QStringLiteral("cannot set up the scale's line for COM%1").arg(m_port);
        return false;
    }
    m_timer.start();
    return true;
}

void SimulatedScale::setDropped(bool dropped)
{
    if (dropped)
        m_timer.stop();
    else
        m_timer.start();
}

QString SimulatedScale::description() const
{
    return QStringLiteral("scale COM%1 %2 (%3 kg)").arg(m_port).arg(m_line.path()).arg(m_weight);
}
