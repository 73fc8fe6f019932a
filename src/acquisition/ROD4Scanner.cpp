/*
 * Drives one side scanner from configuration to per-frame measurement. initialize() reads the
 * station file, opens a TCP or serial link and picks the ASCII or binary protocol.
 * startAcquisition() then starts a pinned thread whose loop takes telegrams from the rejoining
 * link and hands each to handleTelegram(). That method stamps the frame with its receipt time and
 * front distance and parses it under the geometry lock. By state code it then averages the frame
 * into the background (5), only votes on presence (6, 8), or detects, profiles, votes and records
 * it (9). Window, background and last ranges are shared under the geometry lock, the live frame
 * under the profile lock and the record under the record lock.
 */
#include "acquisition/ROD4Scanner.h"

#include "acquisition/DistanceSource.h"
#include "acquisition/ProcessorAffinity.h"
#include "acquisition/SyntheticBackground.h"
#include "acquisition/leuze/AsciiRemoteProtocol.h"
#include "acquisition/leuze/Connection.h"
#include "acquisition/leuze/ROD4BinaryProtocol.h"
#include "acquisition/leuze/ScanTelegram.h"
#include "acquisition/leuze/SerialCom.h"
#include "acquisition/leuze/TcpSocket.h"
#include "acquisition/serial/StationClock.h"
#include "foundation/BackgroundFile.h"
#include "foundation/BeamTables.h"
#include "foundation/LoggingCategories.h"
#include "foundation/PrivateProfile.h"
#include "foundation/RecordTokenizer.h"
#include "foundation/StoppableWait.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

using Leuze::ROD4::BeamData;
using Leuze::ROD4::ScanData;

namespace {

// 0.36 degrees in radians: the angle between two beams.
constexpr double BeamStep = 0.006283185;

int truncated(double value)
{
    return RecordTokenizer::truncToInt(value);
}

// Saturates to the 16-bit beam fields: 40000 becomes 32767 and -40000 becomes -32768.
qint16 toWord(int value)
{
    return qint16(std::clamp(value, -32768, 32767));
}

} // namespace

ROD4Scanner::ROD4Scanner(bool isLeft, QObject *parent)
    : QObject(parent)
{
    m_geometry.isLeft = isLeft;
    m_ownLiveFrame.isLeft = isLeft;
}

ROD4Scanner::~ROD4Scanner()
{
    // Clearing the run flag first lets disconnect() join the thread, which checks the flag on
    // every pass.
    m_running.store(false);
    disconnect();
    if (m_thread.joinable())
        m_thread.join();
}

// Each setter rewrites the whole window through setBeamWindow(), so the beam count follows the new
// edges.
void ROD4Scanner::setStart(int start)
{
    setBeamWindow(start, m_geometry.lastBeam, m_geometry.rotation);
}

void ROD4Scanner::setEnd(int end)
{
    setBeamWindow(m_geometry.firstBeam, end, m_geometry.rotation);
}

void ROD4Scanner::setRotate(int rotate)
{
    m_geometry.rotation = rotate;
}

void ROD4Scanner::setBeamWindow(int firstBeam, int lastBeam, int rotation)
{
    m_geometry.firstBeam = firstBeam;
    m_geometry.lastBeam = lastBeam;
    // A window beyond the scanner's 529 beams cannot be measured; keep the count in range.
    m_geometry.beamCount = int(
        std::clamp<long long>(static_cast<long long>(lastBeam) - firstBeam, 0, BeamTableSize));
    m_geometry.rotation = rotation;
}

QString ROD4Scanner::lastError() const
{
    QMutexLocker lock(&m_errorLock);
    return m_lastError;
}

void ROD4Scanner::setLastError(const QString &text)
{
    {
        QMutexLocker lock(&m_errorLock);
        m_lastError = text;
    }
    // An empty text clears the error without a log line, as initialize() does on success.
    if (!text.isEmpty())
        qCWarning(lcAcquisition).noquote() << text;
}

// Returns whether the station file asks for a serial link, storing address, port, mounting height
// and lateral offset on the way; the two sides read different keys, and their default offsets
// differ in sign.
bool ROD4Scanner::readSettings(bool isLeft)
{
    m_host = PrivateProfile::readString(
        "TCP", isLeft ? "IPLeft" : "IPRight", isLeft ? "192.168.60.3" : "192.168.60.4");
    m_port = PrivateProfile::readInt("TCP", "Port", 9008);
    const bool serial = PrivateProfile::readString("Connection", "Type", "TCP") == "SERIAL";
    m_geometry.height
        = PrivateProfile::readInt("Calibration", isLeft ? "HeightLeft" : "HeightRight", 3200);
    m_geometry.offset = PrivateProfile::readInt(
        "Calibration", isLeft ? "OffsetLeft" : "OffsetRight", isLeft ? -1708 : 1708);
    m_measureStart = PrivateProfile::readInt("Calibration", "MeasureStart ", 0);
    return serial;
}

bool ROD4Scanner::initialize(bool isLeft)
{
    m_geometry.isLeft = isLeft;
    m_ownLiveFrame.isLeft = isLeft;
    const bool serial = readSettings(isLeft);
    const QString side = isLeft ? QStringLiteral("left") : QStringLiteral("right");

    // Both protocol objects are dropped before either branch replaces the connection they were
    // given.
    m_protocol.reset();
    m_binaryProtocol.reset();
    if (!serial) {
        auto socket = std::make_unique<Leuze::TcpSocket>();
        socket->setAddress(m_host);
        socket->setPort(m_port);
        m_linkName = QStringLiteral("%1:%2").arg(m_host).arg(m_port);
        m_connection = std::move(socket);
    } else {
        auto port = std::make_unique<Leuze::SerialCom>();
        port->setPortName(
            PrivateProfile::readString("Serial", isLeft ? "ComPortLeft" : "ComPortRight", "COM1"));
        port->setBaudRate(PrivateProfile::readInt("Serial", "Baudrate", 57600));
        m_linkName = port->portName();
        m_connection = std::move(port);
    }

    m_connection->open();
    // On failure the scanner stays in state 2 without a connection, so a later startAcquisition()
    // reports it as not connected.
    if (!m_connection->isOpen()) {
        const QString why = m_connection->errorString();
        m_connection.reset();
        m_connected.store(false);
        m_state.store(2);
        setLastError(QStringLiteral("%1 side scanner at %2 does not connect: %3")
                         .arg(side, m_linkName, why.isEmpty() ? QStringLiteral("no answer") : why));
        return false;
    }

    const QString protocol = PrivateProfile::readString("Connection", "Protocol", "BINARY");
    // Only these two names select the remote protocol, the cartesian one also switching the parse
    // mode; any other value selects binary telegrams, which startAcquisition() refuses.
    if (protocol == "ASCII_POLAR" || protocol == "ASCII_CARTESIAN") {
        m_cartesian = protocol == "ASCII_CARTESIAN";
        m_protocol = std::make_unique<Leuze::ROD4::AsciiRemoteProtocol>();
        m_protocol->setConnection(m_connection.get());
    } else {
        m_cartesian = false;
        m_binaryProtocol = std::make_unique<Leuze::ROD4::ROD4BinaryProtocol>();
        m_binaryProtocol->setConnection(m_connection.get());
    }
    setLastError({});
    m_connected.store(true);
    m_state.store(2);
    return true;
}

bool ROD4Scanner::startAcquisition()
{
    const QString side = isLeft() ? QStringLiteral("left") : QStringLiteral("right");
    if (!m_protocol) {
        // Acquisition runs on the ASCII remote protocol only. A station whose
        // file asks for binary telegrams (or names no protocol) is refused here
        // rather than left waiting for frames it would never read.
        setLastError(m_binaryProtocol
                ? QStringLiteral("%1 side scanner: binary telegrams are not read; set "
                                 "Connection/Protocol to ASCII_POLAR in the station file")
                      .arg(side)
                : QStringLiteral("%1 side scanner is not connected").arg(side));
        return false;
    }
    // A previous thread is stopped and joined before the thread object is reassigned, because
    // assigning to a joinable std::thread terminates the program.
    if (m_thread.joinable()) {
        m_running.store(false);
        m_thread.join();
    }
    m_running.store(true);
    m_exitCode.store(0);
    m_thread = std::thread([this] { acquisitionLoop(); });
    // Pinned only on 8- or 4-processor machines: left to 6 or 2, right to 5 or 1, so the two sides
    // never share a processor.
    if (isLeft())
        ProcessorAffinity::pin(m_thread, 6, 2);
    else
        ProcessorAffinity::pin(m_thread, 5, 1);
    m_state.store(3);
    return true;
}

bool ROD4Scanner::pause(int milliseconds) const
{
    return StoppableWait::pause(m_running, milliseconds);
}

// Stops measuring, sends DS 1 to 12 with 200 ms gaps, sends CS with the current window, then
// starts measuring. The run flag is checked before each command, so a stop ends the sequence early
// with false. The rejoining link acts on its result at start and after each reconnection.
bool ROD4Scanner::startUpSequence()
{
    if (!m_protocol->sendMeasure(false))
        return false;
    pause(50);
    for (int n = 1; n <= 12; ++n) {
        if (!m_running.load() || !m_protocol->sendDS(n))
            return false;
        pause(200);
    }
    int start = 0;
    int end = 0;
    {
        // The window is read under the lock because the owner thread may change it while the
        // sequence runs.
        QMutexLocker lock(&m_geometryLock);
        start = m_geometry.firstBeam;
        end = m_geometry.lastBeam;
    }
    if (!m_running.load() || !m_protocol->sendCS(1, start, end, 0, 0))
        return false;
    pause(200);
    return m_protocol->sendMeasure(true);
}

void ROD4Scanner::setSupervisionTimes(int silenceMs, int retryMs)
{
    m_link.setTimes(silenceMs, retryMs);
}

void ROD4Scanner::acquisitionLoop()
{
    const char *side = isLeft() ? "left" : "right";
    // Three steps for the link: replay the start-up on reconnection, report a loss, report a
    // restored stream.
    m_link.setSteps({
        [this] { return startUpSequence(); },
        [this, side](const QString &reason) {
            qCWarning(lcAcquisition).noquote()
                << side << "side scanner at" << m_linkName << "lost:" << reason;
            emit LinkLost(reason);
        },
        [this, side] {
            qCInfo(lcAcquisition).noquote()
                << side << "side scanner at" << m_linkName << "streams again";
            emit LinkRestored();
        },
    });
    m_link.begin(startUpSequence(), QStringLiteral("start-up commands not taken"));
    while (m_running.load()) {
        char *text = nullptr;
        int length = 0;
        // No telegram on this pass: go round, so a cleared run flag ends the loop.
        if (!m_link.nextTelegram(&text, &length))
            continue;
        const bool frame = handleTelegram(text, length, m_protocol->telegramTime());
        // The loop owns the received buffer and frees it once the telegram is handled.
        delete[] text;
        // Tells the link whether a frame arrived, which its silence supervision relies on.
        m_link.telegramHandled(frame);
    }
    // On leaving, measuring is stopped if the link is still open; a refused command leaves exit
    // code -1.
    if (m_connection->isOpen() && !m_protocol->sendMeasure(false))
        m_exitCode.store(-1);
}

// The frame takes the newest front distance received before the frame itself,
// never a later one, however late the frame is handled; with none that old it
// keeps the previous distance. A front scan that arrived before the frame but
// is not yet handled (its thread was held up) is waited for, a little: a front
// that has fallen far behind (lost, stopped) is not.
void ROD4Scanner::tagDistance(double receiptTime)
{
    if (m_distanceSource && m_distanceSource->providesDistance()) {
        // Waits in 1 ms steps, at most CatchUpWaitMs, while the front has handled scans up to less
        // than the receipt time but is no more than 0.5 behind it. Example: receipt 10.00 and
        // front at 9.98: wait; front at 9.40: no wait.
        for (int waited = 0; waited < CatchUpWaitMs && m_running.load(); ++waited) {
            const double caughtUp = m_distanceSource->caughtUpTo();
            if (caughtUp >= receiptTime || caughtUp < receiptTime - 0.5)
                break;
            QThread::msleep(1);
        }
        // The old distance becomes the previous one before the new one is stored, so readers can
        // compare consecutive frames.
        m_previousDistance.store(m_distance.load());
        m_distance.store(m_distanceSource->distanceAt(receiptTime).value_or(m_distance.load()));
        m_time.store(receiptTime);
    }
}

bool ROD4Scanner::handleTelegram(const char *text, int length)
{
    return handleTelegram(text, length, StationClock::now());
}

bool ROD4Scanner::handleTelegram(const char *text, int length, double receiptTime)
{
    // Time and distance are taken before parsing, so even a skipped telegram advances them.
    m_frameTime.store(receiptTime);
    tagDistance(receiptTime);
    const int state = m_state.load();
    {
        QMutexLocker lock(&m_geometryLock);
        // The background is sized lazily to the beam count, so a window changed before the first
        // frame still gets a matching array.
        if (m_geometry.background.empty())
            m_geometry.background.assign(size_t(m_geometry.beamCount), 0);
        // A telegram shorter than its layout (an answer, a cut-off frame) is skipped.
        if (!Leuze::ROD4::ScanTelegram::parse(
                text, length, m_geometry.beamCount, m_cartesian, m_scan))
            return false;
        // Ranges are kept before any state handling, so the calibration page sees every parsed
        // frame whatever the state.
        keepRanges();
        if (state == 5) {
            // In state 5 each frame is averaged in. On completion the lock is released before
            // signalling, so slots may take it, and the state becomes 6 after 500 ms.
            if (accumulateBackground(m_scan, BackgroundMultiplier)) {
                lock.unlock();
                emit BackgroundOK();
                QThread::msleep(500);
                m_state.store(6);
                qCDebug(lcAcquisition) << "bkgOK!";
            } else {
                lock.unlock();
                emit Scanning(0);
            }
            return true;
        }
    }
    // Outside the lock: 6 and 8 only vote, 8 also closing any open record on every frame; 9
    // measures; any other state, such as 3, does nothing more.
    switch (state) {
    case 6:
        QThread::msleep(1);
        watchFrame(m_scan);
        emit Waiting();
        break;
    case 8:
        releaseRecord();
        QThread::msleep(1);
        watchFrame(m_scan);
        emit Waiting();
        break;
    case 9:
        QThread::msleep(1);
        measureFrame(m_scan);
        break;
    default:
        break;
    }
    return true;
}

void ROD4Scanner::keepRanges()
{
    const auto &beams = m_scan.beams();
    m_lastRanges.resize(beams.size());
    for (size_t i = 0; i < beams.size(); ++i)
        m_lastRanges[i] = beams[i].range;
}

std::vector<PlanePoint> ROD4Scanner::calibrationProfile() const
{
    QMutexLocker lock(&m_geometryLock);
    const ScannerGeometry &g = m_geometry;
    // The left side uses the cosine term and the right its negative, then subtracts the offset, so
    // both sides land in one plane; the angle index includes the rotation.
    const double side = g.isLeft ? 1.0 : -1.0;
    std::vector<PlanePoint> points;
    points.reserve(m_lastRanges.size());
    for (size_t i = 0; i < m_lastRanges.size(); ++i) {
        const double d = m_lastRanges[i];
        // Beams without a positive range are left out, so the profile may hold fewer points than
        // beams.
        if (d <= 0)
            continue;
        const int a = g.rotation + g.firstBeam + int(i);
        points.push_back(PlanePoint { double(truncated(side * d * BeamTables::cosOf(a) - g.offset)),
            double(truncated(g.height - d * BeamTables::sinOf(a))) });
    }
    return points;
}

void ROD4Scanner::measureFrame(ScanData &scan)
{
    bool seen = false;
    {
        QMutexLocker lock(&m_geometryLock);
        // Detection and profile filling share one geometry lock, so the profile is built from the
        // same flags the decision used.
        seen = detectObject(scan, minimumObjectBeams());
        m_presence.store(seen);
        if (seen)
            fillScanFrame(scan);
    }
    if (seen)
        emit Scanning(m_distance.load());

    // The engine is always called under the station lock; without an engine the frame is only
    // detected.
    QMutexLocker station(m_stationLock);
    if (!m_engine)
        return;
    // While the lane is voted occupied, only frames that themselves saw the vehicle are collected
    // and recorded; a vote for an empty lane asks the engine to process the passage.
    if (m_engine->UpdatePresence(this, 30)) {
        if (seen) {
            m_engine->CollectLiveFrame(isLeft());
            writeFrameLine(scan);
        }
    } else {
        m_engine->ProcessPassage();
    }
}

// Not measuring: the frame only votes on whether the lane is empty.
void ROD4Scanner::watchFrame(ScanData &scan)
{
    {
        QMutexLocker lock(&m_geometryLock);
        m_presence.store(detectObject(scan, minimumObjectBeams()));
    }
    QMutexLocker station(m_stationLock);
    if (!m_engine)
        return;
    if (!m_engine->UpdatePresence(this, 30))
        m_engine->ProcessPassage();
}

bool ROD4Scanner::accumulateBackground(ScanData &scan, int multiplier)
{
    ScannerGeometry &g = m_geometry;
    // The caller holds the geometry lock; a valid background is never re-averaged until
    // restartBackground() clears the flag.
    if (g.backgroundValid)
        return true;
    if (g.background.empty())
        return false;
    // With multiplier 10 the sums take 250 frames; the next frame only divides them and completes
    // the background, without being added.
    const int frames = multiplier * 25;
    ++m_frameCounter;
    if (m_frameCounter <= frames) {
        const auto &beams = scan.beams();
        const size_t n = std::min(beams.size(), g.background.size());
        for (size_t i = 0; i < n; ++i) {
            const int d = beams[i].range;
            // An out-of-range beam gets the running mean of its earlier frames, so every sum keeps
            // the same frame count. Example: sum 3000 after three frames, fourth out of range:
            // 3000 / 3 = 1000 is added, giving 4000.
            if (d <= BackgroundRangeLimit) {
                g.background[i] += d;
            } else if (m_frameCounter == 1) {
                // The first frame must see every beam: start again with the next one.
                m_frameCounter = 0;
                break;
            } else {
                g.background[i] += g.background[i] / (m_frameCounter - 1);
            }
        }
        return false;
    }
    // Integer division turns the sums into truncated per-beam averages.
    for (int &value : g.background)
        value /= frames;
    g.backgroundValid = true;
    // Written while the caller still holds the geometry lock, as writeBackgroundFile() expects.
    writeBackgroundFile();
    return true;
}

bool ROD4Scanner::detectObject(ScanData &scan, int minimum)
{
    const ScannerGeometry &g = m_geometry;
    // Without a complete background the beams keep their earlier coordinates and flags.
    if (g.background.empty() || !g.backgroundValid)
        return false;
    auto &beams = scan.beams();
    const int n = int(std::min(beams.size(), g.background.size()));
    const int start = g.firstBeam;
    const double side = g.isLeft ? 1.0 : -1.0;

    // Every beam's plane coordinates are computed and stored, saturated, with its flag and spacing
    // cleared, before any beam is judged.
    std::vector<int> x(static_cast<size_t>(n)), h(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double d = beams[size_t(i)].range;
        x[size_t(i)] = truncated(side * d * BeamTables::cosOf(start + i) - g.offset);
        h[size_t(i)] = truncated(g.height - d * BeamTables::sinOf(start + i));
        beams[size_t(i)].x = toWord(x[size_t(i)]);
        beams[size_t(i)].height = toWord(h[size_t(i)]);
        beams[size_t(i)].setObjectFlag(false);
        beams[size_t(i)].spacing = 0;
    }
    auto range = [&](int i) { return int(beams[size_t(i)].range); };
    // Largest allowed range jump: the arc between beams at range d over the smaller of two angle
    // terms. Example: d 5000 gives about 31.4; with terms 0.5 and 0.9 the limit is about 62.
    auto limit = [](double d, double a, double b) {
        return std::max(truncated(d * BeamStep / a), truncated(d * BeamStep / b));
    };

    int qualified = 0;
    for (int i = 0; i < n; ++i) {
        const int d = range(i);
        // A beam must be at least 101 closer than its background: background 6000 with range 5900
        // fails, 5899 passes.
        if (g.background[size_t(i)] - d < 101)
            continue;
        bool ok = false;
        // The end beams have one neighbour and are judged by range jump; a one-beam window skips
        // the first.
        if (i == 0) {
            if (n < 2)
                continue;
            const int d1 = range(1);
            ok = std::abs(d - d1)
                < limit(d1, BeamTables::sinOf(start), BeamTables::cosOf(start + 1));
        } else if (i == n - 1) {
            ok = std::abs(d - range(i - 1))
                < limit(d, BeamTables::sinOf(start + i - 1), BeamTables::cosOf(start + i));
        } else {
            // Both dot products are non-negative when the angles at beams i-1 and i+1 are not
            // obtuse, that is, when point i projects onto the segment between its neighbours; a
            // point lying past either neighbour along that line fails.
            const long long ax = x[size_t(i)] - x[size_t(i - 1)];
            const long long ay = h[size_t(i)] - h[size_t(i - 1)];
            const long long bx = x[size_t(i + 1)] - x[size_t(i - 1)];
            const long long by = h[size_t(i + 1)] - h[size_t(i - 1)];
            const long long cx = x[size_t(i)] - x[size_t(i + 1)];
            const long long cy = h[size_t(i)] - h[size_t(i + 1)];
            const long long ex = x[size_t(i - 1)] - x[size_t(i + 1)];
            const long long ey = h[size_t(i - 1)] - h[size_t(i + 1)];
            ok = ax * bx + ay * by >= 0 && cx * ex + cy * ey >= 0;
        }
        if (ok) {
            beams[size_t(i)].setObjectFlag(true);
            ++qualified;
        }
    }
    // When too few beams qualify the result is false, but the flags already set stay on the beams.
    if (qualified < minimum)
        return false;

    // Small clusters: runs of fewer than 6 flagged beams, set apart by a gap of
    // 15 beams or more from the next flagged beam below, are dropped. Beams
    // 0..15 are not examined and the walk's last run stays.
    int runHigh = -1;
    int runLow = -1;
    int runCount = 0;
    // Walking down from the top beam, runLow is the run's lowest flagged beam and the gap is
    // measured from it. Example: flags at 100..103, then 80: gap 23, and the run of 4 is cleared.
    for (int i = n - 1; i >= 16; --i) {
        if (!beams[size_t(i)].objectFlag())
            continue;
        if (runCount == 0) {
            runHigh = runLow = i;
            runCount = 1;
        } else if (runLow - i >= 15) {
            if (runCount < 6) {
                for (int j = runLow; j <= runHigh; ++j)
                    beams[size_t(j)].setObjectFlag(false);
            }
            runCount = 0; // the beam that ended the run joins no run
        } else {
            runLow = i;
            ++runCount;
        }
    }

    // With three beams or fewer the spacing filter is skipped.
    if (n <= 3)
        return true;

    // Spacing: mean distance to the next three flagged beams; beams spaced
    // more than twice the average apart from their neighbours are dropped.
    long long spacingSum = 0;
    int flagged = 0;
    for (int k = 0; k < n; ++k) {
        if (!beams[size_t(k)].objectFlag())
            continue;
        long long sum = 0;
        int found = 0;
        for (int j = k + 1; j < n && found < 3; ++j) {
            if (!beams[size_t(j)].objectFlag())
                continue;
            const double dx = double(x[size_t(j)]) - x[size_t(k)];
            const double dy = double(h[size_t(j)]) - h[size_t(k)];
            sum += truncated(std::sqrt(dx * dx + dy * dy));
            ++found;
        }
        // Divides by found+1: neighbours at 30, 40 and 50 give 120 / 4 = 30; a beam with no
        // flagged beam after it gets 0.
        beams[size_t(k)].spacing = int(sum / (found + 1));
        spacingSum += beams[size_t(k)].spacing;
        ++flagged;
    }
    if (flagged > 0) {
        // One average over all flagged beams: with average 30, any beam spaced over 60 is
        // unflagged.
        const long long average = spacingSum / flagged;
        for (int k = 0; k < n; ++k) {
            if (beams[size_t(k)].objectFlag() && beams[size_t(k)].spacing > 2 * average)
                beams[size_t(k)].setObjectFlag(false);
        }
    }
    return true;
}

void ROD4Scanner::fillScanFrame(const ScanData &scan)
{
    const ScannerGeometry &g = m_geometry;
    const auto &beams = scan.beams();
    const double side = g.isLeft ? 1.0 : -1.0;
    // The caller holds the geometry lock; the profile lock is taken inside it, in the documented
    // order, since the window may hand in its own lock and frame.
    QMutexLocker lock(m_profileLock);
    ScanFrame &frame = *m_liveFrame;
    frame.points.clear();
    int top = 0;
    // The outer edge starts at ±9999 and moves to the largest x on the left, the smallest on the
    // right; the top starts at 0.
    int edge = g.isLeft ? -9999 : 9999;
    long long heightSum = 0;
    int count = 0;
    for (size_t i = 0; i < beams.size(); ++i) {
        if (!beams[i].objectFlag())
            continue;
        const double d = beams[i].range;
        const int a = g.rotation + g.firstBeam + int(i);
        const int px = truncated(side * d * BeamTables::cosOf(a) - g.offset);
        const int py = truncated(g.height - d * BeamTables::sinOf(a));
        frame.points.push_back(PlanePoint { double(px), double(py) });
        top = std::max(top, py);
        edge = g.isLeft ? std::max(edge, px) : std::min(edge, px);
        heightSum += py;
        ++count;
    }
    // With fewer than two points, the mean height of an earlier frame stays in place.
    if (count >= 2)
        frame.meanHeight = int(heightSum / count);
    frame.distance = m_distance.load();
    frame.time = m_time.load();
    frame.isLeft = g.isLeft;
    frame.top = top;
    frame.outerEdge = edge;
}

bool ROD4Scanner::buildSyntheticBackground(int x, int y)
{
    {
        // Any measured background is replaced: the flag is cleared while the table is computed for
        // the current window, then set again; state 6 and the signal follow after the lock is
        // released, and the result is always true.
        QMutexLocker lock(&m_geometryLock);
        ScannerGeometry &g = m_geometry;
        g.backgroundValid = false;
        g.background = SyntheticBackground::compute(x, y, g.firstBeam, g.beamCount, g.rotation);
        for (size_t j = 0; j < g.background.size(); ++j)
            qCDebug(lcAcquisition, "BackgroundDatas[%d]:%d", int(j), g.background[j]);
        g.backgroundValid = true;
    }
    m_state.store(6);
    emit BackgroundOK();
    QThread::msleep(200);
    return true;
}

void ROD4Scanner::restartBackground()
{
    const int state = m_state.load();
    // Only a running (3) or ready (6) scanner restarts; a measuring or already collecting one is
    // left alone.
    if (state != 3 && state != 6)
        return;
    QMutexLocker lock(&m_geometryLock);
    // Sums start at zero and the counter at 0, so the next frame handled in state 5 counts as
    // frame 1.
    m_geometry.background.assign(size_t(m_geometry.beamCount), 0);
    m_geometry.backgroundValid = false;
    m_frameCounter = 0;
    m_state.store(5);
}

bool ROD4Scanner::writeBackgroundFile()
{
    // Called by the acquisition thread with the geometry lock held.
    if (!m_connected.load() || m_geometry.background.empty())
        return false;
    return BackgroundFile::write(
        isLeft() ? "Background/Left.bkg" : "Background/Right.bkg", m_geometry);
}

bool ROD4Scanner::readBackgroundFile(const QString &path)
{
    QMutexLocker lock(&m_geometryLock);
    // A failed read leaves the state unchanged.
    if (!BackgroundFile::read(path, m_geometry))
        return false;
    m_state.store(6);
    return true;
}

void ROD4Scanner::openRecord(const QString &prefix)
{
    // The geometry is copied and its lock released before the record lock is taken, so the two are
    // not held together here.
    ScannerGeometry header;
    {
        QMutexLocker lock(&m_geometryLock);
        header = m_geometry;
    }
    QMutexLocker lock(&m_recordLock);
    // Any previous record is closed first. If opening fails, the writer stays but is not open, and
    // writeFrameLine() skips it.
    m_record.reset();
    m_record = std::make_unique<RecordWriter>();
    if (!m_record->open(prefix + (header.isLeft ? "1.rec" : "0.rec")))
        return;
    m_record->writeSideHeader(header);
    m_record->writeBeamLine(header.background);
}

void ROD4Scanner::closeRecord()
{
    releaseRecord();
}

void ROD4Scanner::releaseRecord()
{
    QMutexLocker lock(&m_recordLock);
    m_record.reset();
}

void ROD4Scanner::writeFrameLine(const ScanData &scan)
{
    QMutexLocker lock(&m_recordLock);
    // Frames arriving without an open record are dropped silently.
    if (!m_record || !m_record->isOpen())
        return;
    const auto &beams = scan.beams();
    std::vector<int> ranges(beams.size());
    for (size_t i = 0; i < beams.size(); ++i)
        ranges[i] = beams[i].range;
    // Each line carries the side, the frame's tagged time and distance, and its raw ranges.
    m_record->writeSideFrame(isLeft(), m_time.load(), m_distance.load(), ranges);
}

void ROD4Scanner::disconnect()
{
    // The thread still uses the link inside its current receive: let it end first.
    if (m_thread.joinable()) {
        m_running.store(false);
        m_thread.join();
    }
    // Without an open link the objects are only dropped, and no stop command is sent.
    if (!m_connection || !m_connection->isOpen()) {
        m_connection.reset();
        m_protocol.reset();
        m_binaryProtocol.reset();
        m_connected.store(false);
        return;
    }
    // Measuring is stopped and given 200 ms before the protocol and then the link are destroyed.
    if (m_protocol) {
        m_protocol->sendMeasure(false);
        QThread::msleep(200);
        m_protocol.reset();
    }
    m_binaryProtocol.reset();
    m_connection->close();
    m_connection.reset();
    m_connected.store(false);
}
