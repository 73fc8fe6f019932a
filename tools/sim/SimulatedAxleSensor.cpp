/*
 * Emits wheel codes on a pseudo-terminal as the simulated vehicle front passes the sensor. The
 * constructor precomputes three events per axle, sorted by falling front distance. sendFrame()
 * walks the events with a cursor that is reset when a passage starts. It sends every event the
 * front has reached, so each event fires once per passage.
 */
#include "SimulatedAxleSensor.h"

#include <algorithm>

SimulatedAxleSensor::SimulatedAxleSensor(
    std::vector<int> axles, int position, int port, const QString &stationFile, QObject *parent)
    : SimulatedDevice(parent)
    , m_events(events(axles, position))
    , m_position(position)
    , m_port(port)
    , m_stationFile(stationFile)
{ }

std::vector<SimulatedAxleSensor::Event> SimulatedAxleSensor::events(
    const std::vector<int> &axles, int position)
{
    std::vector<Event> e;
    for (int a : axles) {
        // E.g. position 2000 and an axle at 0 give B at 2300, C at 2150 and A at 2000.
        e.push_back({ position - a + 300, 'B' });
        e.push_back({ position - a + 150, 'C' });
        e.push_back({ position - a, 'A' });
    }
    // The vehicle approaches: larger distances come first.
    std::stable_sort(
        e.begin(), e.end(), [](const Event &x, const Event &y) { return x.distance > y.distance; });
    return e;
}

bool SimulatedAxleSensor::start(QString &error)
{
    if (!m_line.mapToPort(m_port, m_stationFile)) {
        error = QStringLiteral("cannot set up the axle sensor's line for COM%1").arg(m_port);
        return false;
    }
    return true;
}

QString SimulatedAxleSensor::description() const
{
    return QStringLiteral("axle sensor COM%1 %2 (%3 axles at %4 mm)")
        .arg(m_port)
        .arg(m_line.path())
        .arg(m_events.size() / 3)
        .arg(m_position);
}

void SimulatedAxleSensor::sendFrame(const LaneFrame &frame)
{
    if (frame.vehicle && !m_inPassage) {
        m_inPassage = true;
        m_next = 0;
    }
    if (!frame.vehicle) {
        m_inPassage = false;
        return;
    }
    QByteArray codes;
    // All events the front passed within one frame are collected and go out together in a single
    // send.
    while (m_next < m_events.size() && frame.frontDistance <= m_events[m_next].distance)
        codes += m_events[m_next++].code;
    if (!codes.isEmpty())
        m_line.send(codes, 0);
}
