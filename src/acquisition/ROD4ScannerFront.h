#pragma once

#include "acquisition/DistanceSource.h"

#include <QObject>
#include <QString>

#include <atomic>

class Gantrix;

// Front scanner: measures the vehicle's front distance and writes the front
// record. Without a device link every device operation fails.
class ROD4ScannerFront : public QObject, public DistanceSource
{
    Q_OBJECT
public:
    explicit ROD4ScannerFront(QObject *parent = nullptr);

    int currentDistance() const override { return m_distance.load(); }
    int state() const { return m_state.load(); }
    virtual void setState(int state) { m_state.store(state); }

    void setBeamWindow(int firstBeam, int lastBeam, int rotation);
    void setSyntheticBackground(int x, int y);
    void setIdleDistance(int distance);

    virtual bool connectDevice();
    virtual void disconnectDevice();
    virtual bool startAcquisition(Gantrix *engine);
    virtual void stopAcquisition();
    virtual void startRecording(const QString &prefix);
    virtual void stopRecording();

protected:
    std::atomic<int> m_distance { 0 };
    std::atomic<int> m_state { 1 };
    int m_firstBeam = 280;
    int m_lastBeam = 500;
    int m_rotation = 0;
    int m_backgroundX = 5500;
    int m_backgroundY = 1900;
    int m_idleDistance = 21000;
};
