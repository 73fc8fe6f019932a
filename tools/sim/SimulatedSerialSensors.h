#pragma once

#include "SimulatedDevice.h"

#include "serialsim/LightCurtainSimulator.h"
#include "serialsim/OdsSimulator.h"

#include <memory>

// The light curtain of the lane: plays the passage's light-curtain record at
// the lane's front distance while the passage is on, all beams free otherwise.
// Its line is written into the station file as Linux/COM<port>.
class SimulatedLightCurtain : public SimulatedDevice
{
    Q_OBJECT
public:
    SimulatedLightCurtain(
        const QString &pinRecord, int port, const QString &stationFile, QObject *parent = nullptr);

    bool start(QString &error) override;
    QString description() const override;
    // The curtain streams whether or not the station listens.
    bool isReady() const override { return true; }
    int stage() const override { return 0; }
    void sendFrame(const LaneFrame &frame) override;

    const LightCurtainSimulator &simulator() const { return m_sim; }

private:
    LightCurtainSimulator m_sim;
    QString m_pinRecord;
    int m_port;
    QString m_stationFile;
};

// The ODS distance sensor of the lane: sends the lane's front distance.
class SimulatedOdsSensor : public SimulatedDevice
{
    Q_OBJECT
public:
    SimulatedOdsSensor(int port, const QString &stationFile, QObject *parent = nullptr);

    bool start(QString &error) override;
    QString description() const override;
    bool isReady() const override { return true; }
    int stage() const override { return 0; }
    void sendFrame(const LaneFrame &frame) override;

private:
    OdsSimulator m_sim;
    int m_port;
    QString m_stationFile;
};
