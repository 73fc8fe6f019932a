#pragma once

#include "acquisition/serial/AxleSensor.h"
#include "foundation/AxleBlock.h"

#include <cstdint>
#include <vector>

class Gantrix;

// The axle events of the passage the station is armed for, told apart by the
// time their bytes arrived on the line: an event belongs to the passage when
// it arrived between the passage's entering and leaving frames (as the
// scanners stamped them), however late the events are polled and however late
// the window handles VehicleIn and VehicleOut. Events from before arming,
// from a vehicle that was in the lane when the station was armed and is waited
// out, and from after the vehicle has left are dropped.
class PassageAxleEvents
{
public:
    // Events kept while the passage has not begun: the newest, since the
    // passage's own come last.
    static constexpr size_t MaxWaiting = AxleSensor::MaxPending;

    PassageAxleEvents(AxleSensor &sensor, const Gantrix &engine);

    // The station is armed for the next passage: what the line held is
    // discarded and the sensor is polled.
    void arm();
    // No passage is waited for any more: events are dropped until armed again.
    void disarm();
    bool isArmed() const { return m_armed; }
    // Takes the events read since the last poll; the passage's events so far.
    const std::vector<AxleEvent> &poll();
    const std::vector<AxleEvent> &events() const { return m_events; }

private:
    AxleSensor &m_sensor;
    const Gantrix &m_engine;
    bool m_armed = false;
    // The engine's newest passage when armed: the next one is ours.
    std::uint64_t m_passageBefore = 0;
    std::vector<AxleSensor::Reading> m_readings;
    std::vector<AxleEvent> m_events;
};
