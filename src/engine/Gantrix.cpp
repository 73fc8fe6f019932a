#include "engine/Gantrix.h"

#include "acquisition/ROD4Scanner.h"
#include "acquisition/ROD4ScannerFront.h"
#include "acquisition/leuze/LinkNotifier.h"
#include "acquisition/serial/LightCurtainReader.h"
#include "acquisition/serial/OdsReader.h"
#include "acquisition/serial/StationClock.h"
#include "engine/ScanRecordReader.h"
#include "engine/VehicleCategories.h"
#include "engine/algorithms/CargoBoxAnalyzer.h"
#include "engine/algorithms/FlatbedTrailerAnalyzer.h"
#include "engine/algorithms/KingpinLocator.h"
#include "engine/algorithms/MirrorTrimmer.h"
#include "engine/algorithms/OverallSizer.h"
#include "engine/algorithms/ProfilePreprocessor.h"
#include "engine/algorithms/TrailerAnalyzer.h"
#include "engine/algorithms/VehicleSeparation.h"
#include "engine/render/ProfileImageRenderer.h"
#include "foundation/LoggingCategories.h"
#include "foundation/PrivateProfile.h"
#include "foundation/RecordPrefix.h"
#include "foundation/RecordTokenizer.h"
#include "foundation/StationPaths.h"
#include "foundation/StationSettings.h"

#include <QDateTime>
#include <QThread>
#include <QUuid>

#include <cmath>

namespace {

float speedLimitSetting()
{
    return StationSettings::value("LED/LimitVelocity", "1389").toFloat();
}

int calibration(const char *key, int defaultValue)
{
    return PrivateProfile::readInt("Calibration", key, defaultValue);
}

// Float to int by truncation towards zero.
int truncated(float value)
{
    return RecordTokenizer::truncToInt(double(value));
}

} // namespace

Gantrix::Gantrix(QObject *parent)
    : Gantrix(Devices {}, parent)
{ }

Gantrix::Gantrix(Devices devices, QObject *parent)
    : QObject(parent)
    , m_devices(std::move(devices))
{
    if (!m_devices.left)
        m_devices.left = std::make_unique<ROD4Scanner>(true);
    if (!m_devices.right)
        m_devices.right = std::make_unique<ROD4Scanner>(false);
    if (!m_devices.front)
        m_devices.front = std::make_unique<ROD4ScannerFront>();
    if (!m_devices.ods)
        m_devices.ods = std::make_unique<OdsReader>();
    if (!m_devices.lightCurtain)
        m_devices.lightCurtain = std::make_unique<LightCurtainReader>();
    construct();
    watchDevices();
}

void Gantrix::watchDevices()
{
    m_supervisor.watch(DeviceSupervisor::LeftScanner, m_devices.left.get());
    m_supervisor.watch(DeviceSupervisor::RightScanner, m_devices.right.get());
    m_supervisor.watch(DeviceSupervisor::FrontScanner, m_devices.front.get());
    m_supervisor.watch(DeviceSupervisor::LightCurtain, m_devices.lightCurtain.get());
    m_supervisor.watch(DeviceSupervisor::DistanceSensor, m_devices.ods.get());
    connect(
        &m_supervisor, &DeviceSupervisor::DeviceLost, this,
        [this](int device, const QString &reason) { deviceLost(device, reason); },
        Qt::DirectConnection);
    connect(
        &m_supervisor, &DeviceSupervisor::DeviceRestored, this,
        [this](int device) {
            Leuze::LinkNotifier::instance()->forgetShown();
            emit DeviceRestored(device);
        },
        Qt::DirectConnection);
}

void Gantrix::SetSupervisionTimes(int silenceMs, int retryMs)
{
    m_silenceMs = silenceMs;
    m_retryMs = retryMs;
}

// On the thread of the driver that noticed: the passage under way ends here,
// so that no frame of it is measured. What a lost side scanner voted is stale:
// the lane is known empty again only from fresh frames.
void Gantrix::deviceLost(int device, const QString &reason)
{
    emit DeviceLost(device, reason);
    QMutexLocker lock(m_stationLock);
    cutPassage(device);
    if (device == DeviceSupervisor::LeftScanner || device == DeviceSupervisor::RightScanner)
        m_lane.forget(device == DeviceSupervisor::LeftScanner);
    m_laneSeenEmpty = false;
}

// With the station lock held.
bool Gantrix::cutPassage(int device)
{
    if (!m_presentNow)
        return false;
    m_devices.left->closeRecord();
    m_devices.right->closeRecord();
    m_devices.front->closeRecord();
    if (m_lightCurtainEnabled) {
        m_devices.lightCurtain->closeRecord();
        m_devices.lightCurtain->setRunning(false);
    }
    m_devices.left->setState(8);
    m_devices.right->setState(8);
    m_devices.front->setState(8);
    m_presentNow = false;
    m_presentBefore = false;
    m_armed = false;
    m_passageTimes.end(StationClock::now());
    // The rest of the vehicle is not measured, and needs no line of its own:
    // the passage's result names the lost device.
    m_lane.quietUntilEmpty();
    qCWarning(lcEngine).noquote() << "passage" << m_recordPrefix
                                  << "ends:" << DeviceSupervisor::deviceName(device) << "lost";
    emit DeviceLostInPassage(device);
    return true;
}

// The first lost device the passages need now: a light curtain that the
// vehicle category does not use holds up no passage.
int Gantrix::lostDeviceInUse() const
{
    for (int device = 0; device < DeviceSupervisor::DeviceCount; ++device) {
        if (device == DeviceSupervisor::LightCurtain && !m_lightCurtainEnabled)
            continue;
        if (m_supervisor.isLost(device))
            return device;
    }
    return -1;
}

void Gantrix::noteStartUpFailure(int device, const QString &reason)
{
    m_startUpFailures << DeviceSupervisor::deviceName(device) + QStringLiteral("：")
            + (reason.isEmpty() ? QStringLiteral("does not start") : reason);
}

Gantrix::~Gantrix()
{
    // The scanner threads call back into the engine: end them first.
    m_devices.left->setRunning(false);
    m_devices.right->setRunning(false);
    m_devices.front->setRunning(false);
    m_devices.left->disconnect();
    m_devices.right->disconnect();
    // An unconnected front has no thread and nothing to log.
    if (m_devices.front->isConnected())
        m_devices.front->disconnect();
    // A passage the last frames ended is measured to its end.
    joinPipeline();
}

void Gantrix::construct()
{
    m_passage.frontTravelStart = 20000;
    m_speedLimit = speedLimitSetting();
    m_devices.left->geometry().isLeft = true;
    m_devices.right->geometry().isLeft = false;
    m_devices.left->setBeamWindow(
        calibration("LeftStart", 265), calibration("LeftEnd", 500), calibration("LeftRotate", 0));
    m_devices.right->setBeamWindow(calibration("RightStart", 265), calibration("RightEnd", 500),
        calibration("RightRotate", 0));
    m_leftX = calibration("LeftX", 6000);
    m_leftY = calibration("LeftY", 4500);
    m_rightX = calibration("RightX", 6000);
    m_rightY = calibration("RightY", 4500);
}

void Gantrix::joinPipeline()
{
    if (m_pipeline.joinable() && m_pipeline.get_id() != std::this_thread::get_id())
        m_pipeline.join();
}

QString Gantrix::ImageFolder() const
{
    return m_imageFolder.isEmpty() ? StationPaths::imageTempDir() : m_imageFolder;
}

bool Gantrix::InitSystem()
{
    m_status = 2;
    m_startUpFailures.clear();
    m_supervisor.reset();
    Leuze::LinkNotifier::instance()->forgetShown();
    m_devices.left->setSupervisionTimes(m_silenceMs, m_retryMs);
    m_devices.right->setSupervisionTimes(m_silenceMs, m_retryMs);
    m_devices.front->setSupervisionTimes(m_silenceMs, m_retryMs);
    m_devices.lightCurtain->setSupervisionTimes(m_silenceMs, m_retryMs);
    m_devices.ods->setSupervisionTimes(m_silenceMs, m_retryMs);
    m_passage.frontTravelStart = calibration("Front2Start", 30000);

    ROD4ScannerFront *front = m_devices.front.get();
    m_frontConnected = front->initialize();
    m_odsOpened = false;
    if (!m_frontConnected)
        m_odsOpened = m_devices.ods->initialize();

    m_leftConnected = m_devices.left->initialize(true);
    m_rightConnected = m_devices.right->initialize(false);

    if (!(m_leftConnected && m_rightConnected && (m_frontConnected || m_odsOpened))) {
        if (!m_frontConnected && !m_odsOpened) {
            noteStartUpFailure(DeviceSupervisor::FrontScanner, front->lastError());
            noteStartUpFailure(DeviceSupervisor::DistanceSensor, m_devices.ods->lastError());
        }
        if (!m_leftConnected)
            noteStartUpFailure(DeviceSupervisor::LeftScanner, m_devices.left->lastError());
        if (!m_rightConnected)
            noteStartUpFailure(DeviceSupervisor::RightScanner, m_devices.right->lastError());
        m_status = 4;
        m_devices.left->disconnect();
        m_devices.right->disconnect();
        front->disconnect();
        return false;
    }

    m_speedLimit = speedLimitSetting();

    if (!m_odsOpened) {
        front->setBeamWindow(calibration("FrontStart", 280), calibration("FrontEnd", 500),
            calibration("FrontRotate", 0));
        front->setEngine(this);
        front->setStationLock(m_stationLock);
        front->buildSyntheticBackground(calibration("FrontX", 5500), calibration("FrontY", 1900));
        front->setIdleDistance(calibration("Front2Start", 21000));
        if (!front->startAcquisition()) {
            noteStartUpFailure(DeviceSupervisor::FrontScanner, front->lastError());
            m_status = 4;
            m_frontConnected = false;
            return false;
        }
        m_frontConnected = true;
    }

    DistanceSource *distance = nullptr;
    if (m_odsOpened)
        distance = m_devices.ods.get();
    else if (m_frontConnected)
        distance = front;

    struct SideSetup {
        int device;
        ROD4Scanner *scanner;
        const char *start;
        const char *end;
        const char *rotate;
        bool *connected;
    };
    const SideSetup sides[] = {
        { DeviceSupervisor::LeftScanner, m_devices.left.get(), "LeftStart", "LeftEnd", "LeftRotate",
            &m_leftConnected },
        { DeviceSupervisor::RightScanner, m_devices.right.get(), "RightStart", "RightEnd",
            "RightRotate", &m_rightConnected },
    };
    for (const SideSetup &side : sides) {
        side.scanner->setBeamWindow(
            calibration(side.start, 265), calibration(side.end, 500), calibration(side.rotate, 0));
        side.scanner->setDistanceSource(distance);
        side.scanner->setEngine(this);
        side.scanner->setStationLock(m_stationLock);
        if (!side.scanner->startAcquisition()) {
            noteStartUpFailure(side.device, side.scanner->lastError());
            m_status = 4;
            *side.connected = false;
            return false;
        }
    }

    if (m_lightCurtainEnabled) {
        m_devices.lightCurtain->setFrontScanner(front);
        reportLightCurtainStart(m_devices.lightCurtain->initialize());
    }

    m_status = 3;
    return true;
}

void Gantrix::reportLightCurtainStart(int result)
{
    const LightCurtainReader::StartNotice notice = LightCurtainReader::startNotice(result);
    if (notice.info.isEmpty())
        return;
    emit Processing(notice.info);
    emit NoticeRequested(QStringLiteral("提示"), notice.text);
}

int Gantrix::Status()
{
    const int l = m_devices.left->state();
    const int r = m_devices.right->state();
    if (l == 1 || r == 1)
        m_status = 1;
    else if (l == 5 || r == 5)
        m_status = 5;
    else if (l == 6 && r == 6)
        m_status = 6;
    else if (l == 9 || r == 9)
        m_status = 9;
    else if (l == 8 || r == 8)
        m_status = 8;
    return m_status;
}

bool Gantrix::BuildBackground()
{
    const int haveBackground = StationSettings::value("Calibration/HaveBK", "0").toInt();
    if (haveBackground == 0 && m_status == 3)
        LearnBackground();
    else if (haveBackground != 0)
        BuildSyntheticBackground();
    return true;
}

bool Gantrix::LearnBackground()
{
    if (m_status != 3)
        return false;
    m_devices.left->restartBackground();
    m_devices.right->restartBackground();
    m_status = 5;
    return true;
}

bool Gantrix::BuildSyntheticBackground()
{
    m_devices.left->buildSyntheticBackground(m_leftX, m_leftY);
    m_devices.right->buildSyntheticBackground(m_rightX, m_rightY);
    return true;
}

bool Gantrix::LoadBackground()
{
    m_status = 5;
    if (m_devices.left->readBackgroundFile("Background/Left.bkg")
        && m_devices.right->readBackgroundFile("Background/Right.bkg")) {
        m_status = 6;
        return true;
    }
    m_status = 7;
    return false;
}

bool Gantrix::StartMeasure()
{
    const int status = Status();
    if (status != 6 && status != 9 && status != 8)
        return false;
    // Taken by the next vote, before the scanners' first measuring frame (or
    // once the passage before is measured).
    m_inService.store(true);
    m_armRequested.store(true);
    m_devices.left->setState(9);
    m_devices.right->setState(9);
    m_devices.front->setState(9);
    if (m_lightCurtainEnabled)
        m_devices.lightCurtain->start();
    return true;
}

void Gantrix::ResetLightCurtain()
{
    // The scanner threads open and close the curtain's record under this lock.
    QMutexLocker lock(m_stationLock);
    m_devices.lightCurtain->reset();
}

bool Gantrix::StopMeasure()
{
    const int status = Status();
    if (status != 6 && status != 8)
        return false;
    m_inService.store(false);
    m_devices.left->setState(8);
    m_devices.right->setState(8);
    m_devices.front->setState(8);
    return true;
}

bool Gantrix::ShutdownSystem()
{
    m_inService.store(false);
    for (ROD4Scanner *side : { m_devices.left.get(), m_devices.right.get() }) {
        side->setState(1);
        side->setRunning(false);
    }
    m_devices.front->setState(1);
    m_devices.front->setRunning(false);
    m_devices.ods->stop();
    m_devices.left->disconnect();
    m_devices.right->disconnect();
    m_devices.front->disconnect();
    // The drivers' threads have ended: nothing more is told about the passage.
    joinPipeline();
    if (m_lightCurtainEnabled) {
        m_devices.lightCurtain->setRunning(false);
        m_devices.lightCurtain->shutdown();
    }
    m_odsOpened = m_leftConnected = m_rightConnected = m_frontConnected = false;
    m_supervisor.reset();
    return true;
}

// Armed: the windows keep what the drivers voted while the station was not
// armed (or was measuring the passage before), so a lane they show empty arms
// at once, and a vehicle they show is waited out.
void Gantrix::armPresenceVote()
{
    m_presentNow = false;
    m_presentBefore = false;
    m_armed = true;
    m_laneSeenEmpty = false;
    m_laneOccupiedReported = false;
}

// While armed but the lane not yet seen empty: until it is, no vehicle
// counts, so that a passage never begins in the middle of a vehicle.
bool Gantrix::voteOnEmptyLane(int n)
{
    if (m_lane.occupied() && !m_laneOccupiedReported) {
        m_laneOccupiedReported = true;
        qCInfo(lcEngine) << "armed with a vehicle in the lane: waiting for it to leave";
        emit LaneOccupied();
    }
    if (m_lane.knownEmpty(n)) {
        m_laneSeenEmpty = true;
        emit LaneEmpty();
    }
    return false;
}

// A vehicle in the lane while no passage records it: told once it has left,
// with the reason it had when first seen. Only while the station is in
// service: a station the operator has stopped reports nothing.
void Gantrix::trackEpisode(int reason, int n, double frameTime)
{
    const auto unmeasured = m_lane.track(reason, n, m_inService.load(), frameTime,
        StationClock::now(), !m_supervisor.isLost(DeviceSupervisor::LeftScanner),
        !m_supervisor.isLost(DeviceSupervisor::RightScanner));
    if (!unmeasured)
        return;
    qCWarning(lcEngine).noquote() << "vehicle seen at"
                                  << unmeasured->seen.toString(Qt::ISODateWithMs) << "not measured:"
                                  << PassageResult::reasonName(unmeasured->reason);
    emit NotMeasured(unmeasured->reason, unmeasured->seen);
}

bool Gantrix::UpdatePresence(ROD4Scanner *scanner, int n)
{
    // Armed on the frames kept so far, before this one votes: a lane they show
    // empty is ready at once, and a vehicle entering with this frame is
    // measured from it. A new arming while a passage is recorded leaves the
    // passage alone; one while the passage before is measured waits for its
    // result.
    if (!m_passageEnded && !m_busy.load() && m_armRequested.exchange(false) && !m_presentNow) {
        armPresenceVote();
        voteOnEmptyLane(n);
    }

    // Every frame votes, armed or not: the windows always hold the last n - 1
    // frames of each side, in the order they arrived.
    m_lane.vote(scanner == m_devices.left.get(), scanner->presence(), n);
    const double frameTime = scanner->frameTime();

    // While a device is lost no passage starts, and one under way has ended.
    // Both flags end up false, so that the ProcessPassage() that follows does
    // not take the last passage for one that has just ended.
    if (const int lost = lostDeviceInUse(); lost >= 0) {
        cutPassage(lost);
        m_presentNow = m_presentBefore = false;
        m_laneSeenEmpty = false;
        trackEpisode(PassageResult::WhileDeviceLost, n, frameTime);
        return false;
    }

    if (!m_armed || !m_laneSeenEmpty) {
        // Not armed (the passage before is being measured, or the operator
        // has not started), or armed with a vehicle in the lane: nothing is
        // recorded, but a vehicle seen is accounted for.
        if (m_armed)
            voteOnEmptyLane(n);
        trackEpisode(PassageResult::unmeasuredReason(
                         m_armed, m_passageEnded || m_busy.load() || m_armRequested.load()),
            n, frameTime);
        m_presentBefore = m_presentNow;
        return false;
    }

    m_presentBefore = m_presentNow;
    m_presentNow = m_lane.occupied();

    if (m_presentNow && !m_presentBefore) {
        m_recordPrefix = RecordPrefix::make(m_bodyType, QDateTime::currentDateTime());
        m_devices.left->openRecord(m_recordPrefix);
        m_devices.right->openRecord(m_recordPrefix);
        m_devices.front->openRecord(m_recordPrefix);
        if (m_lightCurtainEnabled)
            m_devices.lightCurtain->openRecord(m_recordPrefix);
        m_passage.nearestDistance = 25000;
        m_passage.farthestDistance = 0;
        m_passageTimes.begin(frameTime);
        // Told once the passage has its prefix and record files: a listener
        // may ask for them at once.
        emit VehicleIn();
    } else if (m_presentBefore && !m_presentNow) {
        // One vehicle per arming: the next needs StartMeasure() again. Every
        // driver has closed its file when its closeRecord() returns: the
        // records can be read at once.
        m_armed = false;
        m_passageEnded = true;
        m_passageTimes.end(frameTime);
        m_devices.left->closeRecord();
        m_devices.right->closeRecord();
        m_devices.front->closeRecord();
        if (m_lightCurtainEnabled) {
            m_devices.lightCurtain->closeRecord();
            m_devices.lightCurtain->setRunning(false);
        }
        m_devices.left->setState(8);
        m_devices.right->setState(8);
        m_devices.front->setState(8);
    }
    return m_presentNow;
}

void Gantrix::CollectLiveFrame(bool left)
{
    if (m_presentNow && !m_presentBefore) {
        m_passage.left.clear();
        m_passage.right.clear();
    }
    ROD4Scanner *scanner = left ? m_devices.left.get() : m_devices.right.get();
    ScanFrame copy;
    {
        QMutexLocker lock(&scanner->profileLock());
        const ScanFrame &live = scanner->liveFrame();
        copy.isLeft = left;
        copy.points = live.points;
        copy.distance = live.distance;
        copy.time = live.time;
        copy.outerEdge = live.outerEdge;
        copy.top = live.top;
    }
    m_passage.frames(left).push_back(std::move(copy));
}

void Gantrix::ClearPresence()
{
    // Disarmed: a frame still voting before the scanners go to standby starts
    // no passage; StartMeasure() arms again. The scanners vote whenever they
    // have a background: never beside a vote.
    QMutexLocker lock(m_stationLock);
    m_armed = false;
    m_inService.store(false);
    m_passageEnded = false;
    m_lane.forgetVehicle();
    m_passageTimes.end(StationClock::now());
    m_presentNow = false;
    m_presentBefore = false;
    m_recordPrefix.clear();
}

// Reads one side record. Offline the record's side scanner is then marked
// ready (state 6); a live passage leaves the scanners' states alone, since the
// station may be armed again already.
bool Gantrix::readSideRecords(const QString &path, bool setStates)
{
    // The scanner threads use the geometry while they run; the header of the
    // record replaces it.
    QMutexLocker leftLock(&m_devices.left->geometryLock());
    QMutexLocker rightLock(&m_devices.right->geometryLock());
    const auto result = ScanRecordReader::ReadScanRecord(
        m_passage, m_devices.left->geometry(), m_devices.right->geometry(), path);
    if (!result.ok)
        return false;
    if (setStates)
        (result.headerLeft ? m_devices.left : m_devices.right)->setState(6);
    return true;
}

bool Gantrix::ReadPinRecord(const QString &path)
{
    return KingpinLocator::ReadPinRecord(m_passage, path);
}

void Gantrix::FillDistanceGaps()
{
    ProfilePreprocessor::FillDistanceGaps(m_passage);
}

bool Gantrix::ProcessPassage()
{
    if (QThread::currentThread() != thread()) {
        // A driver's thread, inside the station lock: the live passage is
        // measured on the pipeline thread, with the record prefix it had.
        if (!m_passageEnded)
            return true;
        m_passageEnded = false;
        m_busy.store(true);
        // The thread of the passage before has told its result and left the
        // station lock (no arming before that): it only has to end.
        joinPipeline();
        const QString prefix = m_recordPrefix;
        m_pipeline = std::thread([this, prefix] {
            measurePassage(prefix, true);
            m_busy.store(false);
        });
        return true;
    }
    m_passageEnded = false;
    if (!(m_presentBefore && !m_presentNow))
        return true;
    return measurePassage(m_recordPrefix, false);
}

bool Gantrix::measurePassage(const QString &prefix, bool live)
{
    if (m_lightCurtainEnabled) {
        // Its record was closed at the end of the passage.
        m_devices.lightCurtain->stop();
        m_devices.lightCurtain->setRunning(false);
    }

    emit VehicleOut();

    m_passage.leftSpeed = 0.0f;
    m_passage.rightSpeed = 0.0f;
    if (!readSideRecords(prefix + "0.rec", !live) || !readSideRecords(prefix + "1.rec", !live))
        return endPassage(PassageResult::FileReadFailed);

    if (m_lightCurtainEnabled && !ReadPinRecord(prefix + "Pin.rec"))
        emit Processing(QStringLiteral("无法计算销轴位置！"));

    if (VehicleSeparation::holdsSeveralVehicles(m_passage)) {
        emit Processing(QStringLiteral("通道内有多辆车辆，测量不成功！"));
        return endPassage(PassageResult::SeveralVehicles);
    }

    if (m_speedLimit < m_passage.leftSpeed || m_speedLimit < m_passage.rightSpeed) {
        emit Processing(QStringLiteral("车辆超过限定速度，测量不成功！"));
        qCDebug(lcEngine) << "超过限定速度" << m_passage.leftSpeed << "  " << m_passage.rightSpeed;
        return endPassage(PassageResult::OverSpeed);
    }

    emit Processing(QStringLiteral("准备预处理数据"));
    FillDistanceGaps();
    emit Processing(QStringLiteral("预处理数据完成"));

    runMirrorStep();
    emit Processing(QStringLiteral("处理后视镜数据完成"));
    runCargoBoxStep();

    runOverallSize();
    runBodyStep();
    if (!emitScanComplete())
        return endPassage(PassageResult::NoVehicle);
    m_lastResult = PassageResult::Ok;
    emit Processing(QStringLiteral("计算尺寸完成！"));
    return true;
}

// A passage that gives no result: its signal, and false.
bool Gantrix::endPassage(int result)
{
    m_lastResult = result;
    switch (result) {
    case PassageResult::FileReadFailed:
        emit FileReadFailed();
        break;
    case PassageResult::OverSpeed:
        emit VehicleSpeedIsOverSpeed();
        break;
    case PassageResult::SeveralVehicles:
        qCWarning(lcEngine) << "passage" << m_recordPrefix
                            << "holds several vehicles: its front distance jumps back";
        emit SeveralVehicles();
        break;
    case PassageResult::NoVehicle:
        qCInfo(lcEngine) << "passage" << m_recordPrefix << "holds no whole vehicle: length"
                         << m_passage.length << "width" << m_passage.width << "height"
                         << m_passage.height;
        emit NoVehicle();
        break;
    default:
        break;
    }
    return false;
}

void Gantrix::runMirrorStep()
{
    if (m_bodyType == 1 || m_bodyType == 2)
        MirrorTrimmer::TrimMirrorsWindowed(m_passage);
    else
        MirrorTrimmer::TrimMirrors(m_passage);
}

void Gantrix::runCargoBoxStep()
{
    if (m_bodyType != 0 && m_bodyType != 8)
        return;
    CargoBoxAnalyzer::MeasureBaffles(m_passage, 20);
    emit Processing(QStringLiteral("分析挡板数据"));
    CargoBoxAnalyzer::MeasureCargoFloor(m_passage);
    emit Processing(QStringLiteral("分析货仓底板数据"));
    if (m_bodyType == 8)
        qCDebug(lcEngine) << m_passage.leftHeight << ", " << m_passage.rightHeight << ", "
                          << m_passage.floorOffset;
}

void Gantrix::runOverallSize()
{
    if (m_bodyType == 8)
        OverallSizer::ComputeOverallSizeDump(m_passage);
    else
        OverallSizer::ComputeOverallSize(m_passage);
    m_passage.imageName = QUuid::createUuid().toString(QUuid::WithBraces);
    RenderProfileImages(true);
    RenderProfileImages(false);
}

void Gantrix::RenderProfileImages(bool image1)
{
    ProfileImageRenderer::RenderProfileImages(m_passage, image1, ImageFolder());
}

void Gantrix::runBodyStep()
{
    switch (m_bodyType) {
    case 3:
        TrailerAnalyzer::MeasureBoxTrailer(m_passage, 20);
        emit Processing(QStringLiteral("计算箱式挂车完成"));
        break;
    case 10:
        FlatbedTrailerAnalyzer::MeasureDumpFlatbed(m_passage);
        emit Processing(QStringLiteral("计算自卸平板挂车完成"));
        break;
    case 4:
        FlatbedTrailerAnalyzer::MeasureFlatbedTrailer(m_passage, 20, 800);
        emit Processing(QStringLiteral("计算平板挂车完成"));
        break;
    case 15:
        FlatbedTrailerAnalyzer::MeasureFlatbedTrailer(m_passage, 20, 500);
        emit Processing(QStringLiteral("计算集装箱半挂车完成"));
        break;
    case 5:
        TrailerAnalyzer::MeasureStakeTrailer(m_passage);
        emit Processing(QStringLiteral("计算仓栅式挂车完成"));
        break;
    default:
        break;
    }
}

// Emits the result; a length, width or height of 0 (or less) is no vehicle
// and emits nothing.
bool Gantrix::emitScanComplete()
{
    const Passage &p = m_passage;
    const std::string imageName = p.imageName.toStdString();
    const bool trailer = VehicleCategories::isTrailerBody(m_bodyType);
    const int length = trailer ? p.cargoLength : truncated(std::fabs(p.length));
    const int width = trailer ? p.cargoWidth : truncated(p.width);
    const int height = trailer ? std::max(p.leftHeight, p.rightHeight) : truncated(p.height);
    if (length <= 0 || width <= 0 || height <= 0)
        return false;
    if (trailer) {
        emit ScanComplete(length, width, height, p.leftHeight, p.rightHeight, p.cargoWidth,
            p.cargoLength, imageName);
    } else {
        emit ScanComplete(length, width, height, p.leftHeight - p.floorOffset,
            p.rightHeight - p.floorOffset, p.cargoWidth, p.cargoLength, imageName);
    }
    return true;
}
