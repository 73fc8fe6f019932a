#pragma once

#include "acquisition/DistanceHistory.h"
#include "acquisition/DistanceSource.h"
#include "acquisition/RejoiningLink.h"
#include "acquisition/leuze/ScanData.h"
#include "foundation/PlanePoint.h"
#include "foundation/RecordWriter.h"

#include <QFile>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class EventLinkWatch;
class PassageListener;

class RSL430Socket;

namespace pacpus {
class SickLMSSensor;
} // namespace pacpus

namespace Leuze {
class Connection;
namespace ROD4 {
class AsciiRemoteProtocol;
} // namespace ROD4
} // namespace Leuze

// Front scanner: looks along the lane and measures the horizontal distance to
// the vehicle's front, the longitudinal position with which the side scanners
// and the light curtain tag their frames. Writes the passage's front record.
//
// The station file's LidarType/Front selects the device: 0 a Leuze ROD4 on TCP
// with the ASCII remote protocol, read by this driver's own acquisition thread;
// 2 a SICK LMS and 3 a Leuze RSL 430, whose drivers deliver the distance
// through SickLMSScanning(); any other value creates no device and the driver
// stays unconnected (the engine then falls back to the distance sensor).
//
// State codes: 1 created or shut down, 2 initialised, 3 acquisition running,
// 8 measuring stopped (distance = idle distance), 9 measuring.
class ROD4ScannerFront : public QObject, public DistanceSource
{
    Q_OBJECT
public:
    static constexpr int LidarRod4 = 0;
    static constexpr int LidarSick = 2;
    static constexpr int LidarRsl430 = 3;
    // A detection nearer than this keeps the previous distance, mm.
    static constexpr int NearestDistance = 180;

    explicit ROD4ScannerFront(QObject *parent = nullptr);
    ~ROD4ScannerFront() override;

    // DistanceSource: the distance is live only while measuring.
    int currentDistance() const override { return m_distance.load(); }
    bool providesDistance() const override { return state() == 9; }
    // The distance of the newest front scan received at or before the time.
    std::optional<int> distanceAt(double time) const override { return m_history.at(time); }
    // The ROD4's thread: how far it has read its link; the SICK and RSL 430
    // distances are taken as they come.
    double caughtUpTo() const override;
    int previousDistance() const { return m_previousDistance.load(); }
    double currentTime() const { return m_time.load(); }

    int state() const { return m_state.load(); }
    virtual void setState(int state) { m_state.store(state); }
    bool isRunning() const { return m_running.load(); }
    void setRunning(bool running) { m_running.store(running); }
    bool isConnected() const { return m_connected.load(); }
    int lidarType() const { return m_lidarType; }
    int exitCode() const { return m_exitCode.load(); }
    QString lastError() const;
    QString linkName() const;

    // Supervision of the running link, as for the side scanners: lost when the
    // link closes or no scan arrives for silenceMs, tried again every retryMs
    // (the ROD4 and the SICK LMS reconnect and replay their start-up commands,
    // the RSL 430 listens again if its socket was closed). Set before
    // startAcquisition().
    void setSupervisionTimes(int silenceMs, int retryMs);
    // True from LinkLost() until LinkRestored().
    bool isLinkLost() const { return m_linkLost.load(); }

    // Geometry and settings given by the engine.
    void setBeamWindow(int firstBeam, int lastBeam, int rotation);
    int firstBeam() const { return m_start; }
    int lastBeam() const { return m_end; }
    int beamCount() const { return m_count; }
    int rotation() const { return m_rotate; }
    int mountingHeight() const { return m_heightFront; }
    int filterCount() const { return m_filterNum; }
    void setIdleDistance(int distance) { m_idleDistance = distance; }
    int idleDistance() const { return m_idleDistance; }
    void setEngine(PassageListener *engine) { m_engine = engine; }
    void setStationLock(QMutex *lock) { m_stationLock = lock; }
    const std::vector<int> &background() const { return m_background; }
    pacpus::SickLMSSensor *sickSensor() const { return m_sick.get(); }
    RSL430Socket *rslSocket() const { return m_rsl.get(); }

    virtual bool initialize();
    virtual bool buildSyntheticBackground(int x, int y);
    virtual bool startAcquisition();
    virtual void openRecord(const QString &prefix);
    virtual void closeRecord();
    virtual void disconnect();

    // Frame steps of the acquisition thread, public for tools and benchmarks.
    // True when the telegram was a frame of the configured window.
    bool handleTelegram(const char *text, int length);
    // The same for a telegram received at this station-clock time.
    bool handleTelegram(const char *text, int length, double receiptTime);
    bool detectObject(Leuze::ROD4::ScanData &scan, int minimum);

    // Every beam of the last ROD4 scan as a point along the lane (x the
    // horizontal distance from the scanner, y the height above the road), for
    // the calibration page; empty before the first scan and for the SICK and
    // RSL 430 devices. Any thread.
    virtual std::vector<PlanePoint> calibrationProfile() const;

public slots:
    // Distance from the SICK or RSL 430 driver (0: no object); main thread.
    void SickLMSScanning(int dist);
    void RSLSettingError(int code);

signals:
    void Scanning(int distance);
    void Waiting();
    void SettingError(int code);
    // The running link was lost (reason in a few words), once per fault; and
    // the scanner streams again.
    void LinkLost(QString reason);
    void LinkRestored();

private:
    void reportLinkLost(const QString &reason);
    void reportLinkRestored();
    void watchEventLink();
    bool initializeRod4();
    bool initializeSick();
    bool initializeRsl430();
    void acquisitionLoop();
    int startUpSequence();
    bool pause(int milliseconds) const;
    void measureFrame(Leuze::ROD4::ScanData &scan, double receiptTime);
    void releaseRecord();
    void writeFrameLine(const Leuze::ROD4::ScanData &scan);
    void debugLog(const char *utf8Text);
    void setLastError(const QString &text);

    std::atomic<int> m_state { 1 };
    std::atomic<bool> m_running { true };
    std::atomic<bool> m_connected { false };
    std::atomic<int> m_distance { 0 };
    std::atomic<int> m_previousDistance { 0 };
    std::atomic<double> m_time { 0.0 };
    std::atomic<int> m_exitCode { 0 };
    std::atomic<bool> m_linkLost { false };
    int m_silenceMs = LinkWatch::DefaultSilenceMs;
    int m_retryMs = LinkWatch::DefaultRetryMs;

    int m_lidarType = 0;
    QString m_host;
    int m_port = 0;
    QString m_localAddress;

    int m_start = 265;
    int m_end = 510;
    int m_count = 245;
    int m_rotate = 0;
    int m_heightFront = 3200;
    int m_filterNum = 3;
    std::atomic<int> m_idleDistance { 21000 };
    std::vector<int> m_background;
    DistanceHistory m_history;
    std::atomic<double> m_caughtUp { -1.0 };

    PassageListener *m_engine = nullptr;
    QMutex m_ownStationLock;
    QMutex *m_stationLock = &m_ownStationLock;

    std::unique_ptr<Leuze::Connection> m_connection;
    std::unique_ptr<Leuze::ROD4::AsciiRemoteProtocol> m_protocol;
    std::unique_ptr<pacpus::SickLMSSensor> m_sick;
    std::unique_ptr<RSL430Socket> m_rsl;
    // Supervises the SICK LMS and RSL 430, which are read on the event loop.
    std::unique_ptr<EventLinkWatch> m_eventWatch;
    RejoiningLink m_link { m_connection, m_protocol, m_running };
    std::thread m_thread;
    Leuze::ROD4::ScanData m_scan;
    mutable QMutex m_rangesLock;
    std::vector<int> m_lastRanges; // of the last scan, under m_rangesLock

    // The record is opened and closed by the presence vote on a side-scanner
    // thread and written by this driver's thread: the lock keeps them apart.
    QMutex m_recordLock;
    std::unique_ptr<RecordWriter> m_record;

    QMutex m_debugLock;
    QFile m_debugLog;

    mutable QMutex m_errorLock;
    QString m_lastError;
};
