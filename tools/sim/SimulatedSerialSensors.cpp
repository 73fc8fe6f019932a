/*
 * Wraps the light-curtain and ODS serial simulators as lane devices. Each start maps the
 * simulator's line to a COM port in the station file and then starts the simulator. Each lane
 * frame pushes the front distance into the simulator, and for the curtain also whether a vehicle
 * is passing.
 */
#include "SimulatedSerialSensors.h"

SimulatedLightCurtain::SimulatedLightCurtain(
    const QString &pinRecord, int port, const QString &stationFile, QObject *parent)
    : SimulatedDevice(parent)
    , m_pinRecord(pinRecord)
    , m_port(port)
    , m_stationFile(stationFile)
{ }

bool SimulatedLightCurtain::start(QString &error)
{
    // The record is loaded before the line is mapped, so a missing record fails without touching
    // the station file.
    if (!m_sim.loadPinRecord(m_pinRecord)) {
        error = QStringLiteral("cannot read the light-curtain record %1").arg(m_pinRecord);
        return false;
    }
    // Short-circuit: the simulator is started only after its line has been mapped.
    if (!m_sim.line().mapToPort(m_port, m_stationFile) || !m_sim.start()) {
        error = QStringLiteral("cannot set up the light curtain's line for COM%1").arg(m_port);
        return false;
    }
    return true;
}

QString SimulatedLightCurtain::description() const
{
    return QStringLiteral("light curtain COM%1 %2").arg(m_port).arg(m_sim.line().path());
}

void SimulatedLightCurtain::sendFrame(const LaneFrame &frame)
{
    m_sim.setFrontDistance(frame.frontDistance);
    m_sim.setPassageActive(frame.vehicle);
}

SimulatedOdsSensor::SimulatedOdsSensor(int port, const QString &stationFile, QObject *parent)
    : SimulatedDevice(parent)
    , m_port(port)
    , m_stationFile(stationFile)
{ }

bool SimulatedOdsSensor::start(QString &error)
{
    if (!m_sim.line().mapToPort(m_port, m_stationFile) || !m_sim.start()) {
        error = QStringLiteral("cannot set up the ODS sensor's line for COM%1").arg(m_port);
        return false;
    }
    return true;
}

QString SimulatedOdsSensor::description() const
{
    return QStringLiteral("ODS sensor COM%1 %2").arg(m_port).arg(m_sim.line().path());
}

void SimulatedOdsSensor::sendFrame(const LaneFrame &frame)
{
    m_sim.setDistance(frame.frontDistance);
}
