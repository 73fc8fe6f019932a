#include "station/PassageAxleEvents.h"

#include "engine/Gantrix.h"

#include <algorithm>

PassageAxleEvents::PassageAxleEvents(AxleSensor &sensor, const Gantrix &engine)
    : m_sensor(sensor)
    , m_engine(engine)
{ }

void PassageAxleEvents::arm()
{
    m_readings.clear();
    m_events.clear();
    m_passageBefore = m_engine.LastPassageSpan().number;
    m_armed = true;
    m_sensor.startPolling();
}

void PassageAxleEvents::disarm()
{
    m_armed = false;
    m_readings.clear();
    m_readings.shrink_to_fit();
    m_events.clear();
    m_events.shrink_to_fit();
}

const std::vector<AxleEvent> &PassageAxleEvents::poll()
{
    std::vector<AxleSensor::Reading> taken;
    m_sensor.poll(taken);
    if (!m_armed)
        return m_events;
    m_readings.insert(m_readings.end(), taken.begin(), taken.end());

    const PassageSpan span = m_engine.LastPassageSpan();
    if (span.number <= m_passageBefore) {
        // Not begun yet: whether an event came before the vehicle is known
        // once it has.
        if (m_readings.size() > MaxWaiting)
            m_readings.erase(m_readings.begin(), m_readings.end() - MaxWaiting);
        return m_events;
    }
    // Its entering time is final once it has begun, its leaving time once it
    // has ended: what lies outside is never the passage's.
    std::erase_if(m_readings, [&](const AxleSensor::Reading &r) { return !span.holds(r.time); });
    m_events.clear();
    for (const AxleSensor::Reading &r : m_readings)
        m_events.push_back(r.event);
    return m_events;
}
