#pragma once

#include "acquisition/PassageListener.h"
#include "acquisition/RejoiningLink.h"
#include "acquisition/leuze/ScanData.h"
#include "foundation/RecordWriter.h"
#include "foundation/ScanFrame.h"
#include "foundation/ScannerGeometry.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class DistanceSource;

namespace Leuze {
class Connection;
namespace ROD4 {
class AsciiRemoteProtocol;
class ROD4BinaryProtocol;
} // namespace ROD4
} // namespace Leuze

// Side laser scanner. Connects to its scanner over TCP or a serial line, runs
// an acquisition thread that receives every scan, tags it with the front
// distance, keeps the empty-lane background, finds the beams that hit an object,
// turns them into the side's live profile, votes on the vehicle's presence
// through the engine and writes the passage's side record.
//
// State codes: 1 created or shut down, 2 initialised, 3 acquisition running,
// 5 collecting the background, 6 background ready, 8 measuring stopped,
// 9 measuring. The engine changes the state directly.
//
// Threads: the owner's thread configures, starts and disconnects the scanner;
// the acquisition thread does everything per frame. It calls the engine's
// UpdatePresence, CollectLiveFrame and ProcessPassage while holding the station
// lock; ready (6) and standing by (8) it still votes every frame, so that the
// engine knows whether the lane is empty when it is armed again. Locks are taken in the order
// station lock, geometry lock, profile lock; the record lock is innermost.
class ROD4Scanner : public QObject
{
    Q_OBJECT
public:
    // Frames the measured background averages: multiplier 10 times 25.
    static constexpr int BackgroundMultiplier = 10;
    // Ranges above this are not averaged into a measured background, mm.
    static constexpr int BackgroundRangeLimit = 10000;
    // Longest wait of a frame for the front scan that arrived before it, ms.
    static constexpr int CatchUpWaitMs = 60;

    explicit ROD4Scanner(bool isLeft, QObject *parent = nullptr);
    ~ROD4Scanner() override;

    // Beam window, mounting and background. Read and write them under
    // geometryLock() while the acquisition thread runs.
    ScannerGeometry &geometry() { return m_geometry; }
    const ScannerGeometry &geometry() const { return m_geometry; }
    QMutex &geometryLock() { return m_geometryLock; }
    void setStart(int start);
    void setEnd(int end);
    void setRotate(int rotate);
    void setBeamWindow(int firstBeam, int lastBeam, int rotation);
    bool isLeft() const { return m_geometry.isLeft; }
    bool isCartesian() const { return m_cartesian; }
    int minimumObjectBeams() const { return m_measureStart == 1 ? 2 : 5; }

    // Links set before the thread starts.
    void setEngine(PassageListener *engine) { m_engine = engine; }
    void setDistanceSource(DistanceSource *source) { m_distanceSource = source; }
    void setStationLock(QMutex *lock) { m_stationLock = lock; }
    // The window may hand in its own lock and frame; otherwise the scanner's own.
    void setProfileLock(QMutex *lock) { m_profileLock = lock ? lock : &m_ownProfileLock; }
    void setScanFrame(ScanFrame *frame) { m_liveFrame = frame ? frame : &m_ownLiveFrame; }
    QMutex &profileLock() { return *m_profileLock; }
    ScanFrame &liveFrame() { return *m_liveFrame; }

    int state() const { return m_state.load(); }
    virtual void setState(int state) { m_state.store(state); }
    bool isRunning() const { return m_running.load(); }
    void setRunning(bool running) { m_running.store(running); }
    bool isConnected() const { return m_connected.load(); }
    // This frame's detection result, read by the engine's presence vote.
    bool presence() const { return m_presence.load(); }
    void setPresence(bool present) { m_presence.store(present); }
    int currentDistance() const { return m_distance.load(); }
    int previousDistance() const { return m_previousDistance.load(); }
    double currentTime() const { return m_time.load(); }
    // Station-clock time the frame being handled arrived at; set by
    // handleTelegram(), or by a tool that votes without telegrams.
    double frameTime() const { return m_frameTime.load(); }
    void setFrameTime(double time) { m_frameTime.store(time); }
    // Exit code of the last acquisition thread: 0, or -1 when a command failed.
    int exitCode() const { return m_exitCode.load(); }
    // Why the last initialize() or startAcquisition() failed, for the operator.
    QString lastError() const;
    // Address text of the link ("192.168.60.3:9008" or the serial port name).
    QString linkName() const { return m_linkName; }

    // Supervision of the running link: the scanner is lost when its link
    // closes or no frame arrives for silenceMs; it is then reconnected every
    // retryMs with its start-up commands replayed. State, background and
    // geometry are kept meanwhile. Set before startAcquisition().
    void setSupervisionTimes(int silenceMs, int retryMs);
    // True from LinkLost() until LinkRestored().
    bool isLinkLost() const { return m_link.isLost(); }

    // Device operations.
    virtual bool initialize(bool isLeft);
    virtual bool startAcquisition();
    virtual void restartBackground();
    virtual bool buildSyntheticBackground(int x, int y);
    virtual bool readBackgroundFile(const QString &path);
    bool writeBackgroundFile();
    virtual void openRecord(const QString &prefix);
    virtual void closeRecord();
    virtual void disconnect();

    // Frame steps of the acquisition thread, public for tools and benchmarks.
    // Handles one received telegram exactly as the thread does.
    // True when the telegram was a frame of the configured window.
    bool handleTelegram(const char *text, int length);
    // The same for a telegram received at this station-clock time: the frame
    // takes that time and the front distance current when it was received.
    bool handleTelegram(const char *text, int length, double receiptTime);
    bool accumulateBackground(Leuze::ROD4::ScanData &scan, int multiplier);
    bool detectObject(Leuze::ROD4::ScanData &scan, int minimum);
    void fillScanFrame(const Leuze::ROD4::ScanData &scan);
    int backgroundFrameCounter() const { return m_frameCounter; }

    // Every beam of the last scan as a point of the vehicle plane (x positive
    // towards the left scanner, y above the road), for the calibration page;
    // empty before the first scan. Any thread.
    virtual std::vector<PlanePoint> calibrationProfile() const;

signals:
    void Scanning(int distance);
    void Waiting();
    void BackgroundOK();
    // The running link was lost (reason in a few words), once per fault; and
    // the scanner streams again. Emitted on the acquisition thread.
    void LinkLost(QString reason);
    void LinkRestored();

private:
    void acquisitionLoop();
    bool startUpSequence();
    bool pause(int milliseconds) const;
    void tagDistance(double receiptTime);
    void keepRanges();
    void measureFrame(Leuze::ROD4::ScanData &scan);
    void watchFrame(Leuze::ROD4::ScanData &scan);
    void writeFrameLine(const Leuze::ROD4::ScanData &scan);
    void releaseRecord();
    void setLastError(const QString &text);
    bool readSettings(bool isLeft);

    ScannerGeometry m_geometry;
    mutable QMutex m_geometryLock;
    int m_measureStart = 0;
    bool m_cartesian = false;
    int m_frameCounter = 0;

    std::atomic<int> m_state { 1 };
    std::atomic<bool> m_running { true };
    std::atomic<bool> m_connected { false };
    std::atomic<bool> m_presence { false };
    std::atomic<int> m_distance { 0 };
    std::atomic<int> m_previousDistance { 0 };
    std::atomic<double> m_time { 0.0 };
    std::atomic<double> m_frameTime { 0.0 };
    std::atomic<int> m_exitCode { 0 };

    PassageListener *m_engine = nullptr;
    DistanceSource *m_distanceSource = nullptr;
    QMutex m_ownStationLock;
    QMutex *m_stationLock = &m_ownStationLock;
    QMutex m_ownProfileLock;
    QMutex *m_profileLock = &m_ownProfileLock;
    ScanFrame m_ownLiveFrame;
    ScanFrame *m_liveFrame = &m_ownLiveFrame;

    QString m_host;
    int m_port = 0;
    QString m_linkName;
    std::unique_ptr<Leuze::Connection> m_connection;
    std::unique_ptr<Leuze::ROD4::AsciiRemoteProtocol> m_protocol;
    std::unique_ptr<Leuze::ROD4::ROD4BinaryProtocol> m_binaryProtocol;
    RejoiningLink m_link { m_connection, m_protocol, m_running };
    std::thread m_thread;

    QMutex m_recordLock;
    std::unique_ptr<RecordWriter> m_record;

    mutable QMutex m_errorLock;
    QString m_lastError;

    Leuze::ROD4::ScanData m_scan;
    std::vector<int> m_lastRanges; // of the last scan, under the geometry lock
};
