#pragma once

#include "acquisition/PassageListener.h"
#include "engine/Passage.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <string>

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
    bool StartMeasure();
    bool StopMeasure();
    bool ShutdownSystem();
    bool UpdatePresence(ROD4Scanner *scanner, int n = 30) override;
    void CollectLiveFrame(bool left) override;
    bool ProcessPassage() override;
    void ClearPresence();
    bool ReadScanRecord(const QString &path);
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

    const std::vector<ScanFrame> &LeftFrames() const { return m_passage.left; }
    const std::vector<ScanFrame> &RightFrames() const { return m_passage.right; }
    Size OverallSize() const { return { m_passage.width, m_passage.height, m_passage.length }; }
    int FrontTravelStart() const { return m_passage.frontTravelStart; }
    int TravelRemainder() const { return m_passage.travelRemainder; }
    int CurtainSpan() const { return m_passage.curtainSpan; }
    int KingpinPosition() const { return m_passage.kingpinPosition; }
    float LeftSpeed() const { return m_passage.leftSpeed; }
    float RightSpeed() const { return m_passage.rightSpeed; }
    const Passage &CurrentPassage() const { return m_passage; }
    void FillDistanceGaps();

    // The fixed waits of the pipeline only give live drivers time to close their
    // files; an offline run may skip them.
    void SetFixedWaitsEnabled(bool enabled) { m_fixedWaits = enabled; }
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
    // A notice for the operator (title, text) that the window shows as a message box.
    void NoticeRequested(QString title, QString text);

private:
    void construct();
    void wait(int milliseconds) const;
    void runMirrorStep();
    void runCargoBoxStep();
    void runOverallSize();
    void runBodyStep();
    void emitScanComplete();
    bool isTrailerBody() const;
    void RenderProfileImages(bool image1);
    void reportLightCurtainStart(int result);

    Devices m_devices;
    Passage m_passage;
    int m_status = 1;
    QString m_recordPrefix;
    float m_speedLimit = 1389.0f;
    int m_bodyType = 0;
    std::deque<bool> m_leftWindow;
    std::deque<bool> m_rightWindow;
    bool m_presentNow = false;
    bool m_presentBefore = false;
    bool m_odsOpened = false;
    bool m_leftConnected = false;
    bool m_rightConnected = false;
    bool m_frontConnected = false;
    bool m_lightCurtainEnabled = false;
    int m_leftX = 6000;
    int m_leftY = 4500;
    int m_rightX = 6000;
    int m_rightY = 4500;
    bool m_fixedWaits = true;
    QString m_imageFolder;
    QMutex m_ownStationLock;
    QMutex *m_stationLock = &m_ownStationLock;
};
