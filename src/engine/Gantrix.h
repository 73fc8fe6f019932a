#pragma once

#include "acquisition/PassageListener.h"
#include "engine/DeviceSupervisor.h"
#include "engine/LaneVote.h"
#include "engine/Passage.h"
#include "engine/PassageResult.h"
#include "engine/PassageTimes.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include "acquisition/LinkWatch.h"

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <thread>

class ROD4Scanner;
class ROD4ScannerFront;
class OdsReader;
class LightCurtainReader;

// The measurement engine: owns the sensor drivers, votes on the vehicle's
// presence, has the drivers record the passage and, once the vehicle has left,
// reads the records back and measures them.
class Gantrix : public QObject, public PassageListener
{
    Q_OBJECT
public:
    // The drivers the engine owns; tests hand in fakes.
    struct Devices {
        std::unique_ptr<ROD4Scanner> left;
        std::unique_ptr<ROD4Scanner> right;
        std::unique_ptr<ROD4ScannerFront> front;
        std::unique_ptr<OdsReader> ods;
        std::unique_ptr<LightCurtainReader> lightCurtain;
    };

    struct Size {
        float width = 0.0f;
        float height = 0.0f;
        float length = 0.0f;
    };

    explicit Gantrix(QObject *parent = nullptr);
    Gantrix(Devices devices, QObject *parent = nullptr);
    ~Gantrix() override;

    bool InitSystem();
    int Status();
    bool BuildBackground();
    // The two ways BuildBackground() takes: both side scanners learn the
    // background from live scans (from status 3), or build it from the lane
    // geometry of the station file.
    bool LearnBackground();
    bool BuildSyntheticBackground();
    bool LoadBackground();
    // Arms the scanners. A vehicle counts only once the lane has been seen
    // empty: the frames kept while the station was not armed count, so that a
    // lane they show empty arms at once; a vehicle already in the lane is
    // waited out (and reported by NotMeasured).
    bool StartMeasure();
    bool StopMeasure();
    bool ShutdownSystem();
    bool UpdatePresence(ROD4Scanner *scanner, int n = 30) override;
    void CollectLiveFrame(bool left) override;
    // Measures the passage that has just ended; true when it had nothing to do
    // or ended in ScanComplete. LastResult() tells how it ended. Called by a
    // driver's thread after a live passage, it hands the measuring to the
    // engine's pipeline thread and returns at once, so that the drivers go on
    // reading (and voting) while the passage is measured; called on the
    // engine's own thread (offline) it measures here.
    bool ProcessPassage() override;
    int LastResult() const { return m_lastResult; }
    // A live passage has ended and is not yet measured: no new one is armed.
    bool Busy() const { return m_busy.load(); }
    // Waits until the live passage being measured (if any) is done.
    void WaitForPipeline() { joinPipeline(); }
    // Armed and waiting for the empty lane the next vehicle must enter.
    bool WaitingForEmptyLane() const { return m_armed && !m_laneSeenEmpty; }
    void ClearPresence();
    bool ReadScanRecord(const QString &path) { return readSideRecords(path, true); }
    bool ReadPinRecord(const QString &path);

    void SetBodyType(int bodyType) { m_bodyType = bodyType; }
    int BodyType() const { return m_bodyType; }
    void SetLimitVelocity(float limit) { m_speedLimit = limit; }
    float LimitVelocity() const { return m_speedLimit; }
    void SetRecordPrefix(const QString &prefix) { m_recordPrefix = prefix; }
    QString RecordPrefix() const { return m_recordPrefix; }
    void SetPresentNow(bool present) { m_presentNow = present; }
    bool PresentNow() const { return m_presentNow; }
    void SetPresentBefore(bool present) { m_presentBefore = present; }
    bool PresentBefore() const { return m_presentBefore; }
    void SetLightCurtainEnabled(bool enabled) { m_lightCurtainEnabled = enabled; }
    bool LightCurtainEnabled() const { return m_lightCurtainEnabled; }
    // Readies the light-curtain reader for the next passage (whether or not the
    // current category uses it).
    void ResetLightCurtain();

    const std::vector<ScanFrame> &LeftFrames() const { return m_passage.left; }
    const std::vector<ScanFrame> &RightFrames() const { return m_passage.right; }
    Size OverallSize() const { return { m_passage.width, m_passage.height, m_passage.length }; }
    int FrontTravelStart() const { return m_passage.frontTravelStart; }
    int TravelRemainder() const { return m_passage.travelRemainder; }
    int CurtainSpan() const { return m_passage.curtainSpan; }
    int KingpinPosition() const { return m_passage.kingpinPosition; }
    float LeftSpeed() const { return m_passage.leftSpeed; }
    float RightSpeed() const { return m_passage.rightSpeed; }
    // When the newest passage began and ended (it may be under way), from the
    // frames the scanners stamped: what arrived in between belongs to it,
    // however late VehicleIn and VehicleOut are handled. Any thread.
    PassageSpan LastPassageSpan() const { return m_passageTimes.last(); }
    const Passage &CurrentPassage() const { return m_passage; }
    void FillDistanceGaps();

    // Folder of the profile pictures; empty means the station's picture folder.
    void SetImageFolder(const QString &folder) { m_imageFolder = folder; }
    QString ImageFolder() const;

    ROD4Scanner *LeftScanner() const { return m_devices.left.get(); }
    ROD4Scanner *RightScanner() const { return m_devices.right.get(); }
    ROD4ScannerFront *FrontScanner() const { return m_devices.front.get(); }

    // Device flags of the last InitSystem().
    bool LeftConnected() const { return m_leftConnected; }
    bool RightConnected() const { return m_rightConnected; }
    bool FrontConnected() const { return m_frontConnected; }
    bool DistanceSensorOpened() const { return m_odsOpened; }

    // Which running devices are lost. A lost device is reconnected by its
    // driver; meanwhile no passage starts, and a passage under way ends as
    // DeviceLostInPassage.
    DeviceSupervisor &Supervisor() { return m_supervisor; }
    const DeviceSupervisor &Supervisor() const { return m_supervisor; }
    // How soon a silent device counts as lost and how often a lost one is
    // tried again, in milliseconds (1000 and 2000 unless set); taken at the
    // next InitSystem().
    void SetSupervisionTimes(int silenceMs, int retryMs);
    // Why each device that did not start failed, one line per device, naming it
    // ("左侧雷达: ..."); empty after a successful InitSystem().
    QStringList StartUpFailures() const { return m_startUpFailures; }

    // The station lock shared by the side and front scanners. The window may
    // hand in its own before InitSystem(); otherwise the engine's is used.
    void SetStationLock(QMutex *lock) { m_stationLock = lock ? lock : &m_ownStationLock; }
    QMutex &StationLock() { return *m_stationLock; }

signals:
    void VehicleIn();
    void VehicleOut();
    void ScanComplete(int length, int width, int height, int leftfender, int rightfender,
        int cargoboxwidth, int cargoboxlength, std::string imagename);
    void Processing(QString info);
    void DataError();
    void FileReadFailed();
    void VehicleSpeedIsOverSpeed();
    // The passage's frames hold no whole vehicle (length, width or height 0).
    void NoVehicle();
    // The passage holds more than one vehicle (the front distance jumped back
    // within it): nothing is measured.
    void SeveralVehicles();
    // A vehicle the station saw went by without a passage of its own: it was
    // in the lane when armed, came while the station was busy, or went by
    // while a device was lost (reason: PassageResult::InLaneWhenArmed ...).
    // Told once it has left; seen is when it was first seen.
    void NotMeasured(int reason, QDateTime seen);
    // Armed with a vehicle in the lane: it is waited out.
    void LaneOccupied();
    // Armed and the lane seen empty: the next vehicle entering is measured.
    void LaneEmpty();
    // A notice for the operator (title, text) that the window shows as a message box.
    void NoticeRequested(QString title, QString text);
    // A running device was lost (once per fault) and streams again; emitted
    // on the thread that noticed.
    void DeviceLost(int device, QString reason);
    void DeviceRestored(int device);
    // The passage under way ended because the device was lost: its records
    // are closed and kept, nothing is measured, the scanners stand by.
    void DeviceLostInPassage(int device);

private:
    void construct();
    bool measurePassage(const QString &prefix, bool live);
    bool readSideRecords(const QString &prefix, bool setStates);
    void joinPipeline();
    void runMirrorStep();
    void runCargoBoxStep();
    void runOverallSize();
    void runBodyStep();
    bool emitScanComplete();
    void armPresenceVote();
    bool voteOnEmptyLane(int n);
    void trackEpisode(int reason, int n, double frameTime);
    bool endPassage(int result);
    void RenderProfileImages(bool image1);
    void reportLightCurtainStart(int result);
    void watchDevices();
    void deviceLost(int device, const QString &reason);
    bool cutPassage(int device);
    int lostDeviceInUse() const;
    void noteStartUpFailure(int device, const QString &reason);

    DeviceSupervisor m_supervisor;
    Devices m_devices;
    QStringList m_startUpFailures;
    int m_silenceMs = LinkWatch::DefaultSilenceMs;
    int m_retryMs = LinkWatch::DefaultRetryMs;
    Passage m_passage;
    int m_status = 1;
    QString m_recordPrefix;
    float m_speedLimit = 1389.0f;
    int m_bodyType = 0;
    LaneVote m_lane;
    bool m_presentNow = false;
    bool m_presentBefore = false;
    // Arming: StartMeasure() asks, the next vote (under the station lock) arms.
    std::atomic<bool> m_armRequested { false };
    bool m_armed = false;
    bool m_laneSeenEmpty = false;
    bool m_laneOccupiedReported = false;
    // From StartMeasure() until StopMeasure()/ClearPresence(): a vehicle seen
    // then without a passage of its own is reported.
    std::atomic<bool> m_inService { false };
    // The falling edge was voted; the next ProcessPassage() measures it.
    bool m_passageEnded = false;
    // A live passage is being measured on the pipeline thread.
    std::atomic<bool> m_busy { false };
    std::thread m_pipeline;
    int m_lastResult = PassageResult::Ok;
    bool m_odsOpened = false;
    bool m_leftConnected = false;
    bool m_rightConnected = false;
    bool m_frontConnected = false;
    bool m_lightCurtainEnabled = false;
    int m_leftX = 6000;
    int m_leftY = 4500;
    int m_rightX = 6000;
    int m_rightY = 4500;
    QString m_imageFolder;
    QMutex m_ownStationLock;
    QMutex *m_stationLock = &m_ownStationLock;
    PassageTimes m_passageTimes;
};
