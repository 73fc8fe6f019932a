#pragma once

#include "foundation/ScanFrame.h"
#include "foundation/ScannerGeometry.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

class Gantrix;
class DistanceSource;

// Side laser scanner. Holds the beam window, mounting and background that the
// record files and the frame conversion use; the device link fills the live
// frame from its acquisition thread. Without a device link every device
// operation fails, so the offline path works on any machine.
class ROD4Scanner : public QObject
{
    Q_OBJECT
public:
    explicit ROD4Scanner(bool isLeft, QObject *parent = nullptr);

    ScannerGeometry &geometry() { return m_geometry; }
    const ScannerGeometry &geometry() const { return m_geometry; }
    void setBeamWindow(int firstBeam, int lastBeam, int rotation);

    // Driver state code: 1 stopped, 2, 3, 5 learning, 6 background ready,
    // 8 standby, 9 measuring.
    int state() const { return m_state.load(); }
    virtual void setState(int state) { m_state.store(state); }

    // True when the scanner saw an object in its latest frame.
    bool presence() const { return m_presence.load(); }
    void setPresence(bool present) { m_presence.store(present); }

    // The latest converted frame; copy it under profileLock().
    QMutex &profileLock() { return m_profileLock; }
    ScanFrame &liveFrame() { return m_liveFrame; }

    virtual bool connectDevice();
    virtual void disconnectDevice();
    virtual bool startAcquisition(Gantrix *engine, DistanceSource *distanceSource);
    virtual void stopAcquisition();
    virtual void startRecording(const QString &prefix);
    virtual void stopRecording();
    virtual void learnBackground();
    virtual void buildSyntheticBackground(int x, int y);
    virtual bool loadBackground(const QString &path);

private:
    ScannerGeometry m_geometry;
    std::atomic<int> m_state { 1 };
    std::atomic<bool> m_presence { false };
    QMutex m_profileLock;
    ScanFrame m_liveFrame;
};
