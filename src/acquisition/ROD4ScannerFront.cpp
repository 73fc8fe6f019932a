/*
 * Drives the front scanner for one of three devices chosen from the station file: a ROD4 read by
 * its own std::thread through an ASCII remote protocol over TCP, or a SICK LMS or RSL 430 whose
 * drivers push distances into SickLMSScanning on the event loop. initialize() must run before
 * startAcquisition(), and buildSyntheticBackground() fills the per-beam background that
 * detectObject() compares each ROD4 frame against. Each ROD4 telegram goes through
 * handleTelegram(), which keeps the last ranges for calibrationProfile() and, depending on the
 * state code, reports the idle distance or measures the nearest object into the history and the
 * open record. RejoiningLink supervises the ROD4 thread and an EventLinkWatch supervises the other
 * two devices, and both report through LinkLost and LinkRestored.
 */
#include "acquisition/ROD4ScannerFront.h"

#include "acquisition/EventLinkWatch.h"
#include "acquisition/ProcessorAffinity.h"
#include "acquisition/RSL430Socket.h"
#include "acquisition/SyntheticBackground.h"
#include "acquisition/leuze/AsciiRemoteProtocol.h"
#include "acquisition/leuze/Connection.h"
#include "acquisition/leuze/ScanTelegram.h"
#include "acquisition/leuze/SerialCom.h"
#include "acquisition/leuze/TcpSocket.h"
#include "acquisition/pacpus/SickLMSSensor.h"
#include "acquisition/serial/StationClock.h"
#include "foundation/BeamTables.h"
#include "foundation/LoggingCategories.h"
#include "foundation/PrivateProfile.h"
#include "foundation/RecordTokenizer.h"
#include "foundation/StoppableWait.h"
#include "foundation/UserSettings.h"

#include <QStringEncoder>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>

using Leuze::ROD4::ScanData;

namespace {

// 0.36 degrees in radians: the angle between two beams.
constexpr double FrontBeamStep = 0.006283185;

// Exit codes of the acquisition thread.
constexpr int ExitMeasureOff = -1;
// startUpSequence() returns one of these codes when a step fails, or 0 when every step is taken,
// and acquisitionLoop() stores the result in m_exitCode.
constexpr int ExitDataSet = -2;
constexpr int ExitConfiguration = -3;
constexpr int ExitMeasureOn = -8;

} // namespace

// Reads the device type and its address from the station file. Missing keys give a ROD4 (type 0)
// at the default host and port. Nothing is opened here.
ROD4ScannerFront::ROD4ScannerFront(QObject *parent)
    : QObject(parent)
{
    m_lidarType = PrivateProfile::readInt("LidarType", "Front", 0);
    m_host = PrivateProfile::readString("TCP", "IPFront", "192.168.60.5");
    m_port = PrivateProfile::readInt("TCP", "FrontPort", 2111);
}

// The thread is stopped and joined before the protocol and connection it reads are destroyed. The
// protocol is reset before the connection it points to.
ROD4ScannerFront::~ROD4ScannerFront()
{
    m_running.store(false);
    if (m_thread.joinable())
        m_thread.join();
    m_protocol.reset();
    m_connection.reset();
}

QString ROD4ScannerFront::lastError() const
{
    QMutexLocker lock(&m_errorLock);
    return m_lastError;
}

// The text is stored under the lock and logged outside it. An empty text clears the error without
// logging anything.
void ROD4ScannerFront::setLastError(const QString &text)
{
    {
        QMutexLocker lock(&m_errorLock);
        m_lastError = text;
    }
    if (!text.isEmpty())
        qCWarning(lcAcquisition).noquote() << text;
}

QString ROD4ScannerFront::linkName() const
{
    return QStringLiteral("%1:%2").arg(m_host).arg(m_port);
}

void ROD4ScannerFront::debugLog(const char *utf8Text)
{
    // "FrontDebuginfo.txt" in the working folder, in the system code page. It is
    // created (truncating) by the first line of the run, so that offline use of
    // the engine leaves no empty log behind.
    QMutexLocker lock(&m_debugLock);
    if (!m_debugLog.isOpen()) {
        m_debugLog.setFileName(QStringLiteral("FrontDebuginfo.txt"));
        if (!m_debugLog.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
    }
    // The UTF-8 text is re-encoded to GB18030 before it is written. Flushing after each line keeps
    // the file complete if the process stops.
    QStringEncoder encoder("GB18030");
    const QByteArray line = encoder.encode(QString::fromUtf8(utf8Text));
    m_debugLog.write(line);
    m_debugLog.write("\n");
    m_debugLog.flush();
}

void ROD4ScannerFront::setBeamWindow(int firstBeam, int lastBeam, int rotation)
{
    m_start = firstBeam;
    m_end = lastBeam;
    // The count is lastBeam minus firstBeam, clamped to 0..BeamTableSize and computed in 64 bits
    // so that extreme arguments cannot overflow. For example, 265 and 510 give 245, and a last
    // beam before the first gives 0.
    m_count = int(
        std::clamp<long long>(static_cast<long long>(lastBeam) - firstBeam, 0, BeamTableSize));
    m_rotate = rotation;
}

// Reads calibration and the local address, then opens the configured device, and returns whether
// the driver is now connected. Every path except the serial one leaves state 2.
bool ROD4ScannerFront::initialize()
{
    m_heightFront = PrivateProfile::readInt("Calibration", "HeightFront", 3200);
    m_filterNum = PrivateProfile::readInt("Calibration", "FrontFilterNum", 3);
    m_localAddress = UserSettings::value("V1.0/LocalIP", "127.0.0.1").toString();

    if (PrivateProfile::readString("Connection", "Type", "TCP") == "SERIAL") {
        // The serial front gets an unopened link and no protocol: its
        // acquisition cannot start, and the connected flag stays as it was.
        auto port = std::make_unique<Leuze::SerialCom>();
        port->setPortName(PrivateProfile::readString("Serial", "ComPortFront", "COM15"));
        port->setBaudRate(PrivateProfile::readInt("Serial", "Baudrate", 57600));
        m_protocol.reset();
        m_connection = std::move(port);
        return m_connected.load();
    }

    switch (m_lidarType) {
    case LidarRod4:
        return initializeRod4();
    case LidarSick:
        return initializeSick();
    case LidarRsl430:
        return initializeRsl430();
    default:
        m_connected.store(false);
        m_state.store(2);
        setLastError(QStringLiteral("front scanner: LidarType %1 has no device").arg(m_lidarType));
        return false;
    }
}

// On success the socket becomes m_connection, and a new protocol is bound to it that writes its
// caught-up time into m_caughtUp for caughtUpTo(). On failure both are reset, so
// startAcquisition() refuses to start, and the error falls back to "no answer" when the socket
// gives no text. State 2 is set either way.
bool ROD4ScannerFront::initializeRod4()
{
    auto socket = std::make_unique<Leuze::TcpSocket>();
    socket->setAddress(m_host);
    socket->setPort(m_port);
    socket->open();
    if (socket->isOpen()) {
        m_connection = std::move(socket);
        m_protocol = std::make_unique<Leuze::ROD4::AsciiRemoteProtocol>();
        m_protocol->setConnection(m_connection.get());
        m_protocol->setCaughtUpSink(&m_caughtUp);
        m_connected.store(true);
        setLastError({});
    } else {
        const QString why = socket->errorString();
        m_connection.reset();
        m_protocol.reset();
        m_connected.store(false);
        setLastError(QStringLiteral("front scanner at %1 does not connect: %2")
                         .arg(linkName(), why.isEmpty() ? QStringLiteral("no answer") : why));
    }
    m_state.store(2);
    return m_connected.load();
}

// The old event watch is dropped first because its steps use m_sick. The driver counts as
// connected at once, and the sensor's Scanning signal feeds SickLMSScanning.
bool ROD4ScannerFront::initializeSick()
{
    m_eventWatch.reset();
    m_sick = std::make_unique<pacpus::SickLMSSensor>(
        nullptr, QStringLiteral("FrontLMS511"), m_host, m_port, true);
    connect(
        m_sick.get(), &pacpus::SickLMSSensor::Scanning, this, &ROD4ScannerFront::SickLMSScanning);
    m_state.store(2);
    m_connected.store(true);
    setLastError({});
    return true;
}

// The accepted sender address is set before the UDP socket is bound to the local address and the
// front port. m_connected is set whatever the bind result is.
bool ROD4ScannerFront::initializeRsl430()
{
    m_eventWatch.reset();
    m_rsl = std::make_unique<RSL430Socket>(m_port);
    m_rsl->setScannerAddress(m_host);
    m_rsl->connectToServer(m_localAddress, m_port);
    connect(m_rsl.get(), &RSL430Socket::Scanning, this, &ROD4ScannerFront::SickLMSScanning);
    connect(m_rsl.get(), &RSL430Socket::SettingError, this, &ROD4ScannerFront::RSLSettingError);
    m_state.store(2);
    m_connected.store(true);
    setLastError({});
    return true;
}

bool ROD4ScannerFront::buildSyntheticBackground(int x, int y)
{
    // The SICK and RSL 430 drivers build their own background with (x, y) first.
    if (m_lidarType == LidarSick && m_sick)
        m_sick->buildSyntheticBackground(x, y);
    else if (m_lidarType == LidarRsl430 && m_rsl)
        m_rsl->buildBackground(x, y);
    // The driver keeps its own background for every device type. detectObject() compares ROD4
    // frames against it, and openRecord() writes it into the record.
    m_background = SyntheticBackground::compute(x, y, m_start, m_count, m_rotate);
    for (size_t j = 0; j < m_background.size(); ++j)
        qCDebug(lcAcquisition, "BackgroundDatas[%d]:%d", int(j), m_background[j]);
    debugLog("系统背景成功创建");
    return true;
}

bool ROD4ScannerFront::startAcquisition()
{
    // The SICK driver starts its scanning here, the RSL 430 needs nothing.
    if (m_lidarType == LidarSick && m_sick) {
        m_sick->startScanning();
        watchEventLink();
        return true;
    }
    if (m_lidarType == LidarRsl430) {
        if (!m_rsl)
            return false;
        watchEventLink();
        return true;
    }
    // Only a successful initializeRod4() creates the protocol.
    if (!m_protocol) {
        setLastError(QStringLiteral("front scanner is not connected"));
        return false;
    }
    // A thread from an earlier start is stopped and joined first, because assigning to a joinable
    // std::thread terminates the program.
    if (m_thread.joinable()) {
        m_running.store(false);
        m_thread.join();
    }
    m_running.store(true);
    m_exitCode.store(0);
    m_thread = std::thread([this] { acquisitionLoop(); });
    ProcessorAffinity::pin(m_thread, 7, 3);
    // State 3 marks acquisition running. The measuring states 8 and 9 come only through
    // setState().
    m_state.store(3);
    return true;
}

bool ROD4ScannerFront::pause(int milliseconds) const
{
    return StoppableWait::pause(m_running, milliseconds);
}

// Sends measurement off, data-set requests 1 to 12, the configuration of the beam window
// m_start..m_end, then measurement on, pausing 200 ms between steps. A stop request during the
// data sets or before the configuration ends it with ExitDataSet or ExitConfiguration. It runs on
// the acquisition thread at start and again from the link's reconnect step.
int ROD4ScannerFront::startUpSequence()
{
    if (!m_protocol->sendMeasure(false))
        return ExitMeasureOff;
    pause(200);
    for (int n = 1; n <= 12; ++n) {
        if (!m_running.load() || !m_protocol->sendDS(n))
            return ExitDataSet;
        pause(200);
    }
    if (!m_running.load() || !m_protocol->sendCS(1, m_start, m_end, 0, 0))
        return ExitConfiguration;
    pause(200);
    if (!m_protocol->sendMeasure(true))
        return ExitMeasureOn;
    return 0;
}

// The times are kept for the watch that watchEventLink() creates later, and are passed at once to
// the ROD4's RejoiningLink.
void ROD4ScannerFront::setSupervisionTimes(int silenceMs, int retryMs)
{
    m_silenceMs = silenceMs;
    m_retryMs = retryMs;
    m_link.setTimes(silenceMs, retryMs);
}

// Body of the ROD4 thread. The link gets three steps: replay the start-up sequence, report a loss,
// and clear the exit code before reporting recovery. After that, each telegram is handled, freed,
// and reported to the link as frame or not.
void ROD4ScannerFront::acquisitionLoop()
{
    m_link.setSteps({
        [this] { return startUpSequence() == 0; },
        [this](const QString &reason) { reportLinkLost(reason); },
        [this] {
            m_exitCode.store(0);
            reportLinkRestored();
        },
    });
    const int code = startUpSequence();
    m_exitCode.store(code);
    // A failed start-up is handed to the link with the code in its reason, so the link treats it
    // as its first fault.
    m_link.begin(code == 0, QStringLiteral("start-up commands not taken (code %1)").arg(code));
    while (m_running.load()) {
        char *text = nullptr;
        int length = 0;
        // When nextTelegram yields nothing, the loop checks m_running again before asking for the
        // next one.
        if (!m_link.nextTelegram(&text, &length))
            continue;
        const bool frame = handleTelegram(text, length, m_protocol->telegramTime());
        // The link hands over a new[] buffer, which is freed here once parsing is done.
        delete[] text;
        m_link.telegramHandled(frame);
    }
    // After a stop, measurement is switched off if the link is still open. The exit code records
    // whether that command was taken.
    if (m_connection->isOpen())
        m_exitCode.store(m_protocol->sendMeasure(false) ? 0 : ExitMeasureOff);
}

// The SICK LMS and the RSL 430 stream on their own once started: a loss is a
// closed link or a second without a scan. The SICK is reconnected with its
// start-up telegrams; the RSL 430's datagrams come back by themselves, so it
// only listens again when its socket was closed.
void ROD4ScannerFront::watchEventLink()
{
    m_eventWatch.reset();
    EventLinkWatch::Steps steps;
    // Only the SICK has a close step. The RSL 430's reopen rebinds only when its socket is no
    // longer bound, and it reports a new loss if the rebind fails.
    if (m_sick) {
        steps.close = [this] { m_sick->closeLink(); };
        steps.reopen = [this] { m_sick->restartScanning(); };
    } else if (m_rsl) {
        steps.reopen = [this] {
            if (!m_rsl->isListening() && !m_rsl->listenAgain())
                m_eventWatch->linkClosed(QStringLiteral("cannot listen on port %1").arg(m_port));
        };
    }
    m_eventWatch = std::make_unique<EventLinkWatch>(std::move(steps));
    m_eventWatch->setTimes(m_silenceMs, m_retryMs);
    EventLinkWatch *watch = m_eventWatch.get();
    connect(watch, &EventLinkWatch::Lost, this, [this](const QString &r) { reportLinkLost(r); });
    connect(watch, &EventLinkWatch::Restored, this, [this] { reportLinkRestored(); });
    if (m_sick) {
        // Queued: the socket is closed from the watch, never inside its own signal.
        connect(m_sick.get(), &pacpus::SickLMSSensor::LinkClosed, watch,
            &EventLinkWatch::linkClosed, Qt::QueuedConnection);
        // Scans still queued from a closed link do not count.
        connect(m_sick.get(), &pacpus::SickLMSSensor::Scanning, watch, [this, watch] {
            if (m_sick->isLinkUp())
                watch->scanArrived();
        });
    } else if (m_rsl) {
        connect(m_rsl.get(), &RSL430Socket::Scanning, watch, &EventLinkWatch::scanArrived);
    }
    // Cleared before the new watch starts, so a loss left from an earlier watch does not linger.
    m_linkLost.store(false);
    watch->start();
}

// The flag read by isLinkLost() is set before the signal, so listeners already see it.
void ROD4ScannerFront::reportLinkLost(const QString &reason)
{
    m_linkLost.store(true);
    qCWarning(lcAcquisition).noquote() << "front scanner at" << linkName() << "lost:" << reason;
    emit LinkLost(reason);
}

void ROD4ScannerFront::reportLinkRestored()
{
    m_linkLost.store(false);
    qCInfo(lcAcquisition).noquote() << "front scanner at" << linkName() << "streams again";
    emit LinkRestored();
}

// Stamps the telegram with the station clock at call time, for callers that have no receipt time.
bool ROD4ScannerFront::handleTelegram(const char *text, int length)
{
    return handleTelegram(text, length, StationClock::now());
}

bool ROD4ScannerFront::handleTelegram(const char *text, int length, double receiptTime)
{
    // A telegram shorter than its layout (an answer, a cut-off frame) is skipped.
    if (!Leuze::ROD4::ScanTelegram::parse(text, length, m_count, false, m_scan))
        return false;
    {
        // The raw ranges are copied under their own lock before any state handling, because
        // calibrationProfile() may read them from another thread.
        QMutexLocker lock(&m_rangesLock);
        const auto &beams = m_scan.beams();
        m_lastRanges.resize(beams.size());
        for (size_t i = 0; i < beams.size(); ++i)
            m_lastRanges[i] = beams[i].range;
    }
    // State 8 drops the record and reports the idle distance as both current and previous. State 9
    // measures the frame, and any other state only keeps the ranges.
    switch (m_state.load()) {
    case 8:
        releaseRecord();
        m_distance.store(m_idleDistance.load());
        m_previousDistance.store(m_idleDistance.load());
        m_history.add(receiptTime, m_idleDistance.load());
        QThread::msleep(1);
        emit Waiting();
        break;
    case 9:
        measureFrame(m_scan, receiptTime);
        break;
    default:
        break;
    }
    return true;
}

// Beam i lies at table angle rotation + first beam + i, with x = |d·cos| and y = mounting height −
// d·sin. For example, a range of 1000 where the sine is 0.5 gives y = 3200 − 500 = 2700. Ranges of
// 0 or less are skipped.
std::vector<PlanePoint> ROD4ScannerFront::calibrationProfile() const
{
    QMutexLocker lock(&m_rangesLock);
    std::vector<PlanePoint> points;
    points.reserve(m_lastRanges.size());
    for (size_t i = 0; i < m_lastRanges.size(); ++i) {
        const double d = m_lastRanges[i];
        if (d <= 0)
            continue;
        const int a = m_rotate + m_start + int(i);
        points.push_back(PlanePoint { std::fabs(d * BeamTables::cosOf(a)),
            double(m_heightFront) - d * BeamTables::sinOf(a) });
    }
    return points;
}

// The previous distance is saved before detection. A frame with too few object beams leaves the
// distance, history and record untouched. A detection nearer than NearestDistance keeps the
// previous value, so 150 mm after 2400 mm stays 2400.
void ROD4ScannerFront::measureFrame(ScanData &scan, double receiptTime)
{
    m_time.store(receiptTime);
    const int previous = m_distance.load();
    m_previousDistance.store(previous);
    if (!detectObject(scan, m_filterNum))
        return;
    if (m_distance.load() < NearestDistance)
        m_distance.store(previous);
    m_history.add(receiptTime, m_distance.load());
    emit Scanning(m_distance.load());
    writeFrameLine(scan);
}

// A beam counts as object when it lies more than 50 mm nearer than the background and every
// neighbour gap is below its arc width d × 0.36° (about 31 mm at 5000 mm). The smallest
// |d·cos(angle)| among such beams becomes m_distance, but only when at least minimum beams
// qualify. Each compared beam's object flag is reset first.
bool ROD4ScannerFront::detectObject(ScanData &scan, int minimum)
{
    if (m_background.empty()) {
        debugLog("系统背景未成功创建");
        return false;
    }
    auto &beams = scan.beams();
    // Only beams present in both the scan and the background are compared.
    const int n = int(std::min(beams.size(), m_background.size()));
    auto range = [&](int i) { return double(beams[size_t(i)].range); };
    int qualified = 0;
    int nearest = INT_MAX;
    for (int i = 0; i < n; ++i) {
        beams[size_t(i)].setObjectFlag(false);
        const double d = range(i);
        // For example, background 6000 and range 5950 differ by exactly 50, which is not enough.
        if (m_background[size_t(i)] - d <= 50)
            continue;
        const double reach = d * FrontBeamStep;
        bool ok = false;
        // A one-beam window has no neighbour, so no beam can qualify.
        if (n < 2)
            ok = false;
        else if (i == 0)
            ok = reach > std::fabs(d - range(1));
        else if (i == n - 1)
            ok = std::fabs(reach) > std::fabs(d - range(i - 1));
        else
            ok = reach > std::fabs(d - range(i + 1)) && reach > std::fabs(d - range(i - 1));
        if (!ok)
            continue;
        beams[size_t(i)].setObjectFlag(true);
        ++qualified;
        const int horizontal
            = RecordTokenizer::truncToInt(std::fabs(d * BeamTables::cosOf(m_rotate + m_start + i)));
        nearest = std::min(nearest, horizontal);
    }
    // With too few beams, m_distance keeps its earlier value.
    if (qualified < minimum)
        return false;
    m_distance.store(nearest);
    return true;
}

// Only the ROD4 reports its own progress. For other devices, or while m_caughtUp is still −1, the
// base class answers.
double ROD4ScannerFront::caughtUpTo() const
{
    const double caughtUp = m_caughtUp.load();
    if (m_lidarType != LidarRod4 || caughtUp < 0.0)
        return DistanceSource::caughtUpTo();
    return caughtUp;
}

// Uses the same state handling as handleTelegram(), stamped with the station clock at arrival. In
// state 9 the distance is taken as given, 0 included, with no near-distance guard and no record
// line.
void ROD4ScannerFront::SickLMSScanning(int dist)
{
    switch (m_state.load()) {
    case 8:
        m_distance.store(m_idleDistance.load());
        m_previousDistance.store(m_idleDistance.load());
        m_history.add(StationClock::now(), m_idleDistance.load());
        QThread::msleep(1);
        emit Waiting();
        break;
    case 9:
        m_previousDistance.store(m_distance.load());
        m_distance.store(dist);
        m_history.add(StationClock::now(), dist);
        emit Scanning(dist);
        break;
    default:
        break;
    }
}

// Forwards the RSL 430's size error, which carries the fragment number, to listeners.
void ROD4ScannerFront::RSLSettingError(int code)
{
    emit SettingError(code);
}

// Replaces any record with a new file named prefix + "F.rec" and writes the header and the
// background line. If the file does not open, the writer stays set but unopened, and
// writeFrameLine() skips it.
void ROD4ScannerFront::openRecord(const QString &prefix)
{
    QMutexLocker lock(&m_recordLock);
    m_record.reset();
    m_record = std::make_unique<RecordWriter>();
    if (!m_record->open(prefix + "F.rec"))
        return;
    m_record->writeFrontHeader(m_start, m_end, m_heightFront);
    m_record->writeBeamLine(m_background);
}

void ROD4ScannerFront::closeRecord()
{
    releaseRecord();
}

// Used by closeRecord() and by state 8, under the same lock the frame writer takes.
void ROD4ScannerFront::releaseRecord()
{
    QMutexLocker lock(&m_recordLock);
    m_record.reset();
}

// Writes the receipt time, the distance and every raw range of the frame.
void ROD4ScannerFront::writeFrameLine(const ScanData &scan)
{
    QMutexLocker lock(&m_recordLock);
    if (!m_record || !m_record->isOpen())
        return;
    const auto &beams = scan.beams();
    std::vector<int> ranges(beams.size());
    for (size_t i = 0; i < beams.size(); ++i)
        ranges[i] = beams[i].range;
    m_record->writeFrontFrame(m_time.load(), m_distance.load(), ranges);
}

// The SICK is only told to stop scanning, and its object stays for a later start. For the ROD4,
// the thread is joined first; then, if the link is open, measurement is switched off and the
// driver waits 200 ms before the protocol and connection are dropped.
void ROD4ScannerFront::disconnect()
{
    m_eventWatch.reset();
    if (m_lidarType == LidarSick && m_sick) {
        m_sick->stopScanning();
        m_connected.store(false);
        debugLog("关闭连接");
        return;
    }
    // The ROD4 thread still uses the link inside its current receive: let it end first.
    if (m_thread.joinable()) {
        m_running.store(false);
        m_thread.join();
    }
    if (m_connection && m_connection->isOpen()) {
        if (m_protocol) {
            m_protocol->sendMeasure(false);
            QThread::msleep(200);
        }
        // The protocol goes before the connection closes because it holds a raw pointer to the
        // connection.
        m_protocol.reset();
        m_connection->close();
    }
    m_protocol.reset();
    m_connection.reset();
    m_connected.store(false);
    debugLog("关闭连接");
}
