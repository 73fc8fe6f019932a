/*
 * Drives a SICK LMS scanner over a SickSocket. startScanning connects and sends the start-up
 * telegrams, and the socket's connection signal triggers a scan-configuration request. Received
 * chunks arrive as SickFrameEvents on this object's thread, are appended to one buffer, cut into
 * STX/ETX telegrams and queued, then handled in order. Configuration answers set the frequency,
 * resolution and angles. Scan data is decoded, checked for an object against the background made
 * by buildSyntheticBackground and, while the recording file is open, appended to it. closeLink
 * drops the buffer and queue, so restartScanning begins with nothing pending.
 */
#include "acquisition/pacpus/SickLMSSensor.h"

#include "acquisition/FrontObjectDetection.h"
#include "acquisition/pacpus/LmsAngleTables.h"
#include "acquisition/pacpus/SickFrameEvent.h"
#include "acquisition/pacpus/SickSocket.h"
#include "foundation/LoggingCategories.h"
#include "foundation/RecordTokenizer.h"
#include "foundation/StationSettings.h"

#include <QtEndian>

#include <cmath>
#include <limits>

namespace pacpus {

namespace {

constexpr double RadiansToSixthDegrees = 343.77;

// Wraps a command in the STX and ETX bytes that delimit a telegram, the same bytes cutMessages
// looks for.
QString framed(const QString &text)
{
    return QChar(ScanMessage::STX) + text + QChar(ScanMessage::ETX);
}

} // namespace

SickLMSSensor::SickLMSSensor(
    QObject *parent, const QString &name, const QString &host, int port, bool recording)
    : AbstractSickSensor(parent)
    , m_name(name)
    , m_host(host)
    , m_port(port)
    , m_recording(recording)
    , m_recordingFileName(name + QStringLiteral("_data.utc"))
    , m_socket(std::make_unique<SickSocket>(this))
{
    // Each new connection asks for the scan configuration, whose answer handleScanConfiguration
    // stores.
    connect(m_socket.get(), &SickSocket::configuration, this, &SickLMSSensor::configure);
    // The socket already holds back closes it caused itself, so only losses from outside reach
    // LinkClosed.
    connect(m_socket.get(), &SickSocket::linkClosed, this, &SickLMSSensor::LinkClosed);
}

SickLMSSensor::~SickLMSSensor()
{
    // The socket goes first, so no more reads or link signals arrive while the recording file
    // closes.
    m_socket.reset();
    m_recordingFile.close();
}

void SickLMSSensor::sendCommand(const QString &command)
{
    m_socket->sendToServer(framed(command));
}

void SickLMSSensor::startScanning()
{
    // The connect only starts here; the telegrams below are handed to the socket straight after,
    // and sendToServer drops them only when the socket is still unconnected.
    m_socket->connectToServer(m_host, m_port);
    // The password is trimmed so stray spaces in the setting do not reach the telegram; the socket
    // masks it in its logs.
    const QString password = StationSettings::value(
        QString::fromLatin1(AccessPasswordKey), QString::fromLatin1(DefaultAccessPassword))
                                 .toString()
                                 .trimmed();
    sendCommand(QStringLiteral("sMN SetAccessMode 03 ") + password);
    sendCommand(QStringLiteral("sWN LMPoutputRange 1 683 DBBA0 1C3A90"));
    sendCommand(QStringLiteral("sMN mEEwriteall"));
    sendCommand(QStringLiteral("sMN Run"));
    sendCommand(QStringLiteral("sEN LMDscandata 1"));
    if (m_recording)
        openRecording();
}

void SickLMSSensor::openRecording()
{
    // A recording that cannot be written is reported; scanning goes on without it.
    m_recordingFile.close();
    // Append mode keeps earlier runs: each start or restart adds to the same file named after the
    // sensor.
    m_recordingFile.setFileName(m_recordingFileName);
    if (!m_recordingFile.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCWarning(lcAcquisition, "SICK LMS: cannot open the recording file %s (%s); not recording",
            qPrintable(m_recordingFileName), qPrintable(m_recordingFile.errorString()));
    }
}

void SickLMSSensor::stopScanning()
{
    // Scan data is unsubscribed before the close; a close from here raises no LinkClosed.
    sendCommand(QStringLiteral("sEN LMDscandata 0"));
    m_socket->closeSocket();
    m_recordingFile.close();
}

bool SickLMSSensor::isLinkUp() const
{
    return m_socket->isConnected();
}

void SickLMSSensor::closeLink()
{
    m_socket->abortSocket();
    // Pending bytes and telegrams from the lost link are dropped, so they cannot join the first
    // bytes of the next connection into one telegram.
    m_buffer.clear();
    m_messages.clear();
}

void SickLMSSensor::restartScanning()
{
    // Closing first aborts any half-open link; startScanning then repeats the whole start-up
    // sequence and reopens the recording.
    closeLink();
    startScanning();
}

void SickLMSSensor::configure()
{
    sendCommand(QStringLiteral("sRN LMPscancfg"));
}

void SickLMSSensor::customEvent(QEvent *event)
{
    if (event->type() != SickFrameEvent::EventType) {
        AbstractSickSensor::customEvent(event);
        return;
    }
    // The event's buffer is moved out instead of copied; events of other types go to the base
    // class.
    receiveBytes(static_cast<SickFrameEvent *>(event)->takeBytes());
}

void SickLMSSensor::receiveBytes(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    // Every complete telegram is cut out before any is handled; the queue is drained in arrival
    // order, and the bytes of an unfinished telegram stay in m_buffer for the next chunk.
    cutMessages();
    while (!m_messages.empty()) {
        ScanMessage message = std::move(m_messages.front());
        m_messages.pop_front();
        handleMessage(message);
    }
}

void SickLMSSensor::cutMessages()
{
    for (;;) {
        // Example: a buffer of junk, STX, abc, ETX, STX, de yields the telegram STX abc ETX, then
        // loops, finds no ETX after the second STX and keeps STX de pending.
        const qsizetype stx = m_buffer.indexOf(ScanMessage::STX);
        if (stx < 0) {
            // Nothing here can start a telegram.
            m_buffer.clear();
            return;
        }
        const qsizetype etx = m_buffer.indexOf(ScanMessage::ETX, stx + 1);
        if (etx < 0) {
            // Bytes before the start of an unfinished telegram can never be used and are dropped.
            m_buffer.remove(0, stx);
            if (m_buffer.size() > MaxTelegramBytes) {
                qCWarning(lcAcquisition,
                    "SICK LMS: %lld bytes without the end of their telegram dropped",
                    qlonglong(m_buffer.size()));
                // Keep a later start of telegram, if any.
                const qsizetype next = m_buffer.indexOf(ScanMessage::STX, 1);
                // With no later STX the whole buffer is dropped; otherwise the loop starts again
                // at that STX.
                m_buffer.remove(0, next < 0 ? m_buffer.size() : next);
                continue;
            }
            return;
        }
        // The telegram keeps its STX and ETX: stx 2 and etx 6 give mid a length of 5 bytes.
        m_messages.emplace_back(m_buffer.mid(stx, etx - stx + 1));
        m_buffer.remove(0, etx + 1);
    }
}

void SickLMSSensor::handleMessage(ScanMessage &message)
{
    // Only answers or events with more than five tokens are handled; token 1 names the command.
    if (!message.isAnswerOrEvent() || message.tokens().size() <= 5)
        return;
    const QByteArray command = message.token(1);
    if (command == "LMDscandata")
        handleScanData(message);
    else if (command == "LMPscancfg")
        handleScanConfiguration(message);
}

void SickLMSSensor::handleScanData(ScanMessage &message)
{
    QString error;
    // A telegram that fails to decode is skipped whole: no Scanning signal and no recording for
    // it.
    if (!message.decodeScan(&error)) {
        qCWarning(lcAcquisition, "SICK LMS: scan-data telegram skipped: %s", qPrintable(error));
        return;
    }
    if (message.saturatedValues() > 0)
        qCWarning(lcAcquisition, "SICK LMS: %d values above 65535 limited to 65535",
            message.saturatedValues());
    // At least two qualifying beams make an object. Scanning gets 0 when none is found, and the
    // nearest distance only when it is positive; a detection with a distance of 0 or less emits
    // nothing.
    if (detectObject(message, 2)) {
        qCDebug(lcAcquisition) << "object in" << m_distance;
        if (m_distance > 0)
            emit Scanning(m_distance);
    } else {
        emit Scanning(0);
    }
    if (m_recordingFile.isOpen())
        recordScan(message);
}

void SickLMSSensor::handleScanConfiguration(const ScanMessage &message)
{
    qCDebug(lcAcquisition) << "Scan configuration message !";
    // Tokens 2, 4, 5 and 6 are read as hexadecimal; these values are only stored and logged, and
    // the detection in this file does not use them.
    m_frequency = int(message.hexToken(2));
    m_resolution = int(message.hexToken(4));
    m_startAngle = int(message.hexToken(5));
    m_stopAngle = int(message.hexToken(6));
    qCDebug(lcAcquisition).nospace()
        << "(Scan config) Frequency : " << m_frequency << ", Resolution : " << m_resolution;
    qCDebug(lcAcquisition).nospace()
        << "(Scan config) Start angle : " << m_startAngle << ", Stop angle : " << m_stopAngle;
}

void SickLMSSensor::recordScan(const ScanMessage &scan)
{
    QByteArray out;
    // Channels are written in enum order, each present channel's values as two little-endian
    // bytes: a scan with only 500 DIST1 values gives 1000 bytes before the four-byte trailer.
    for (int c = 0; c < ScanMessage::ChannelCount; ++c) {
        const auto channel = ScanMessage::Channel(c);
        if (!scan.hasChannel(channel))
            continue;
        for (const std::uint16_t value : scan.values(channel)) {
            const quint16 le = qToLittleEndian(quint16(value));
            out.append(reinterpret_cast<const char *>(&le), 2);
        }
    }
    out.append("\x00\x43\x54\x55", 4);
    // Each scan reaches the file at once: nothing recorded waits in a buffer.
    if (m_recordingFile.write(out) != out.size() || !m_recordingFile.flush()) {
        qCWarning(lcAcquisition, "SICK LMS: writing %s failed (%s); not recording",
            qPrintable(m_recordingFileName), qPrintable(m_recordingFile.errorString()));
        m_recordingFile.close();
    }
}

bool SickLMSSensor::buildSyntheticBackground(int x, int y)
{
    // One entry per beam of the window, m_count of them, or none when m_count is negative.
    m_background.clear();
    m_background.assign(size_t(std::max(m_count, 0)), 0);
    // split is the first beam, counted from m_rangeStart, whose background comes from x instead of
    // y, clamped to 0..m_count. Example: if the product truncates to 200 and m_rangeStart is 0,
    // beams 0 to 199 use y divided by the cosine and beams from 200 on use x divided by the sine.
    const int split = std::clamp(
        RecordTokenizer::truncToInt(std::atan(double(x) / double(y)) * RadiansToSixthDegrees)
            - m_rangeStart,
        0, std::max(m_count, 0));
    for (int j = 0; j < m_count; ++j) {
        const int angle = m_rotation + m_rangeStart + j;
        // Beams outside the tables stay 0 and never count as objects.
        if (j < split && angle >= 0 && angle < LmsCosTableSize)
            m_background[size_t(j)] = RecordTokenizer::truncToInt(y / LmsCosTable[size_t(angle)]);
        else if (j >= split && angle >= 0 && angle < LmsSinTableSize)
            m_background[size_t(j)] = RecordTokenizer::truncToInt(x / LmsSinTable[size_t(angle)]);
        qCDebug(lcAcquisition, "BackgroundDatas[%d]:%d\n", j, m_background[size_t(j)]);
    }
    // Always returns true.
    return true;
}

bool SickLMSSensor::detectObject(const ScanMessage &scan, int minimum)
{
    // Without a background there is nothing to compare with: no object, and m_distance is left as
    // it was.
    if (m_background.empty())
        return false;
    const auto &d = scan.values(ScanMessage::DIST1);
    // A DIST1 channel shorter than the window ends it early.
    const int end = std::min({ m_count, int(m_background.size()), int(d.size()) });
    int qualifying = 0;
    int nearest = FrontObjectDetection::NoObject;
    for (int i = std::max(m_rangeStart, 0); i < end; ++i) {
        const int angle = i + m_rotation + m_rangeStart;
        if (angle < 0 || angle >= LmsSinTableSize)
            continue;
        const int di = d[size_t(i)];
        // A beam counts only when it is more than 50 nearer than the background: background 3000
        // with 2960 is skipped, 3000 with 2000 goes on to the neighbour test.
        if (m_background[size_t(i)] - di <= 50)
            continue;
        // A beam must also agree with its neighbours within di times NeighbourFactor, so a lone
        // spike is not counted; the first beam compares only with the next, the last only with the
        // previous.
        const double tolerance = di * FrontObjectDetection::NeighbourFactor;
        bool qualifies = false;
        if (i == 0)
            qualifies = end > 1 && tolerance > std::abs(di - int(d[1]));
        else if (i == end - 1)
            qualifies = std::abs(tolerance) > std::abs(di - int(d[size_t(i - 1)]));
        else
            qualifies = tolerance > std::abs(di - int(d[size_t(i + 1)]))
                && tolerance > std::abs(di - int(d[size_t(i - 1)]));
        if (!qualifies)
            continue;
        ++qualifying;
        // The distance kept is the beam's range times the sine of its table angle, the smallest
        // over all qualifying beams.
        nearest = std::min(
            nearest, RecordTokenizer::truncToInt(std::abs(di * LmsSinTable[size_t(angle)])));
    }
    // m_distance changes only on success; with fewer than minimum qualifying beams it keeps its
    // earlier value.
    if (qualifying < minimum)
        return false;
    m_distance = nearest;
    return true;
}

} // namespace pacpus
