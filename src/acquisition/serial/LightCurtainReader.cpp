/*
 * Reads a light curtain on a serial port through cnComm. initialize reopens the port from the
 * profile, sends the Modbus start-up frames and makes an unsupervised two-second test run that
 * reports whether any beam pattern was decoded; start then runs the supervised reader thread,
 * where m_link watches for silence and reopens the line through reopenPort. Each read takes the
 * front scanner's distance and is cut into messages by a CurtainMessageDecoder; every decoded
 * pattern is stored for beamPattern and written to the open record. Pattern and record have their
 * own mutexes, and joinThread must end a reader before the port is replaced.
 */
#include "acquisition/serial/LightCurtainReader.h"

#include "acquisition/ROD4ScannerFront.h"
#include "acquisition/serial/CurtainMessageDecoder.h"
#include "acquisition/serial/StationClock.h"
#include "acquisition/serial/cnComm.h"
#include "foundation/LoggingCategories.h"
#include "foundation/PrivateProfile.h"

#include <QThread>

#include <system_error>
#include <vector>

namespace {

constexpr int startupRepeats = 20;
constexpr int stopRepeats = 30;
constexpr int testRunMs = 2000;
constexpr int readCapacity = 4096 + 1;

} // namespace

LightCurtainReader::LightCurtainReader(QObject *parent)
    : QObject(parent)
{
    // The flag starts true; joinThread, shutdown and failed starts set it false.
    m_running.store(true);
    m_link.setSilence(ReopeningPort::Silence::LostAfterFirstBytes);
    // The three steps reopen the port, report a loss and report data again; the comment on
    // reopenPort places them on the reader thread, which then emits the two signals.
    m_link.setSteps({
        [this] { return reopenPort(); },
        [this](const QString &reason) {
            qCWarning(lcAcquisition).noquote()
                << "light curtain on COM" + QString::number(m_portNumber) << "lost:" << reason;
            emit LinkLost(reason);
        },
        [this] {
            qCInfo(lcAcquisition).noquote()
                << "light curtain on COM" + QString::number(m_portNumber) << "sends again";
            emit LinkRestored();
        },
    });
}

void LightCurtainReader::setSupervisionTimes(int silenceMs, int retryMs)
{
    m_link.setTimes(silenceMs, retryMs);
}

LightCurtainReader::~LightCurtainReader()
{
    // The qualified call runs this class's shutdown, ending the thread before the members go.
    LightCurtainReader::shutdown();
}

quint16 LightCurtainReader::modbusCrc(const QByteArray &data)
{
    // Modbus CRC-16: start value 0xFFFF, reflected polynomial 0xA001, eight shifts per byte.
    quint16 crc = 0xFFFF;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

QByteArray LightCurtainReader::withCrc(QByteArray frame)
{
    const quint16 crc = modbusCrc(frame);
    // The CRC goes low byte first, as Modbus frames carry it.
    frame += char(crc & 0xFF);
    frame += char(crc >> 8);
    return frame;
}

QList<QByteArray> LightCurtainReader::startupFrames()
{
    // Unit 1: write 8 registers from 0x0048 (16 bytes 01..10), write 2
    // registers from 0x0084, switch coil 0 on.
    QByteArray registers = QByteArray::fromHex("01100048000810");
    for (int i = 1; i <= 16; ++i)
        registers += char(i);
    return {
        withCrc(registers),
        withCrc(QByteArray::fromHex("0110008400020406000000")),
        withCrc(QByteArray::fromHex("01050000FF00")),
    };
}

void LightCurtainReader::createPort()
{
    // Port and ray count come from the profile, with 7 and 12 as defaults; a failed open leaves
    // m_comm made but closed, which callers check with isOpen.
    m_portNumber = PrivateProfile::readString("CML", "ComPort", "7").toInt();
    m_comm = std::make_unique<cnComm>(true, cnComm::Overlapped);
    openPort();
    m_numberOfRays = PrivateProfile::readString("CML", "NumberOfRay", "12").toInt();
}

bool LightCurtainReader::openPort()
{
    // 9600 baud, 8 data bits, no parity, 1 stop bit.
    if (!m_comm->open(m_portNumber, "9600,8,n,1"))
        return false;
    m_comm->setBufferSize(10240, 4800);
    return true;
}

// On the reader thread, after the line hung up.
bool LightCurtainReader::reopenPort()
{
    if (!openPort())
        return false;
    // A reopened line gets the same start-up frames as initialize.
    sendStartupFrames();
    return true;
}

void LightCurtainReader::sendStartupFrames()
{
    for (const QByteArray &frame : startupFrames()) {
        // Each frame is sent 20 times 1 ms apart, then 200 ms of pause: the three frames block the
        // caller for at least 3 times 220 = 660 ms.
        for (int i = 0; i < startupRepeats; ++i) {
            m_comm->write(frame.constData(), int(frame.size()));
            QThread::msleep(1);
        }
        QThread::msleep(200);
    }
}

void LightCurtainReader::joinThread()
{
    if (!m_thread.joinable())
        return;
    // The flag is cleared before the join so run leaves its loop; otherwise the join would not
    // return.
    m_running.store(false);
    m_thread.join();
}

int LightCurtainReader::initialize()
{
    // The old port is dropped only after its reader has ended, since the reader uses it.
    if (m_comm) {
        joinThread();
        m_comm.reset();
    }
    m_link.reset();
    createPort();
    if (!m_comm->isOpen())
        return PortNotOpened;
    sendStartupFrames();

    // The test run must not write into a record left open by an earlier run.
    closeRecord();
    {
        std::lock_guard lock(m_patternMutex);
        m_pattern.clear();
    }
    m_running.store(true);
    // The test run is not supervised: it tells what it found by itself.
    if (!startReader(false)) {
        m_running.store(false);
        return ThreadNotStarted;
    }
    // The caller is blocked for the whole two-second test; the reader then ends and closes the
    // record.
    QThread::msleep(testRunMs);
    joinThread();
    // A decoded message gives eight characters per beam byte, so a pattern under 2 characters
    // means nothing was decoded.
    return beamPattern().size() < 2 ? NoData : Ready;
}

LightCurtainReader::StartNotice LightCurtainReader::startNotice(int result)
{
    // Gives a title and a text for each failure code; Ready and unknown codes get an empty notice.
    switch (result) {
    case PortNotOpened:
        return { QStringLiteral("光幕串口无法打开！"),
            QStringLiteral(
                "光幕串口无法打开,请检查是否被占用，或未正确设置，\n部分功能将无法使用。") };
    case ThreadNotStarted:
        return { QStringLiteral("光幕线程无法打开！"),
            QStringLiteral("光幕线程无法创建，\n部分功能将无法使用，建议重启系统。") };
    case NoData:
        return { QStringLiteral("光幕无数据！"),
            QStringLiteral("光幕无数据,请检查是光幕参数设置正确是否正确，\n部分功能将无法使用。") };
    default:
        return {};
    }
}

bool LightCurtainReader::start()
{
    return startReader(true);
}

bool LightCurtainReader::startReader(bool supervised)
{
    // One reader at a time: a reader still running is ended first.
    joinThread();
    {
        std::lock_guard lock(m_patternMutex);
        m_pattern.clear();
    }
    // The port is made on first use and opened again if it is closed.
    if (!m_comm)
        createPort();
    if (!m_comm->isOpen())
        openPort();
    // A lost curtain gets a reader all the same: it opens the line when it can.
    if (!m_comm->isOpen() && !(supervised && m_link.isLost()))
        return false;
    m_running.store(true);
    try {
        // std::thread throws std::system_error when no thread can be made; the flag is then
        // cleared again.
        m_thread = std::thread(&LightCurtainReader::run, this, supervised);
    } catch (const std::system_error &e) {
        qCWarning(lcAcquisition) << "light-curtain thread not started:" << e.what();
        m_running.store(false);
        return false;
    }
    return true;
}

void LightCurtainReader::stop()
{
    // Stop bytes go out only on an open port: 30 single bytes, 1 ms apart.
    if (!m_comm || !m_comm->isOpen())
        return;
    for (int i = 0; i < stopRepeats; ++i) {
        m_comm->write(&StopByte, 1);
        QThread::msleep(1);
    }
}

void LightCurtainReader::openRecord(const QString &prefix)
{
    std::lock_guard lock(m_recordMutex);
    // The record file is the prefix plus Pin.rec, opened under the same lock the reader writes
    // under.
    m_record.open(prefix + QStringLiteral("Pin.rec"));
}

void LightCurtainReader::closeRecord()
{
    std::lock_guard lock(m_recordMutex);
    m_record.close();
}

void LightCurtainReader::shutdown()
{
    m_running.store(false);
    joinThread();
    m_comm.reset();
    m_link.reset();
    closeRecord();
}

void LightCurtainReader::reset()
{
    // Ends the reader before sending the stop bytes, then forgets the pattern and both distances.
    joinThread();
    closeRecord();
    stop();
    {
        std::lock_guard lock(m_patternMutex);
        m_pattern.clear();
    }
    m_currentDistance.store(0);
    m_previousDistance.store(0);
}

QByteArray LightCurtainReader::beamPattern() const
{
    std::lock_guard lock(m_patternMutex);
    return m_pattern;
}

void LightCurtainReader::takeDistance()
{
    // Distances are taken only when the front scanner reports state 9; otherwise the previous
    // values and time stay.
    if (!m_front || m_front->state() != 9)
        return;
    // The old current distance becomes the previous one before the new reading.
    m_previousDistance.store(m_currentDistance.load());
    m_currentDistance.store(m_front->currentDistance());
    m_time = StationClock::now();
}

void LightCurtainReader::recordPattern(const QByteArray &pattern)
{
    {
        std::lock_guard lock(m_patternMutex);
        m_pattern = pattern;
    }
    qCDebug(lcAcquisition).noquote() << "light curtain" << pattern;
    std::lock_guard lock(m_recordMutex);
    if (m_record.isOpen())
        m_record.writePinLine(m_time, m_currentDistance.load(), pattern);
}

void LightCurtainReader::run(bool supervised)
{
    std::vector<char> buffer(readCapacity);
    // One decoder per run, so a new run never continues a message from the last one.
    CurtainMessageDecoder decoder(m_numberOfRays);
    if (supervised)
        m_link.begin(m_comm.get());
    while (m_running.load()) {
        // While check reports the line unusable, no read is made.
        if (supervised && !m_link.check())
            continue;
        // Reads wait up to 20 ms; the 1 ms sleep keeps the loop from spinning while data keeps
        // coming.
        const int n = m_comm->read(buffer.data(), readCapacity, 20);
        QThread::msleep(1);
        if (n <= 0)
            continue;
        // Only reads with data count for supervision, so a silent curtain is seen as silent.
        if (supervised)
            m_link.bytesArrived();
        takeDistance();
        takeMessages(decoder, buffer.data(), n);
    }
    // What arrived before the run ended still belongs to it: a reader that got
    // to the line late takes it before the record is closed.
    for (int reads = 0; reads < 64 && m_comm && m_comm->isOpen(); ++reads) {
        const int n = m_comm->read(buffer.data(), readCapacity, 0);
        if (n <= 0)
            break;
        takeDistance();
        takeMessages(decoder, buffer.data(), n);
    }
    closeRecord();
}

// A late read may hold several messages: each gets its line, not only the
// last one, by feeding the decoder up to each delimiter in turn.
void LightCurtainReader::takeMessages(CurtainMessageDecoder &decoder, const char *data, int n)
{
    // Example: 8 bytes with delimiters at 0 and 4 are fed as bytes 0 to 3, then 4 to 7; each feed
    // after the first starts with a delimiter, which lets the decoder see the end of the message
    // before it.
    int start = 0;
    for (int i = 1; i <= n; ++i) {
        if (i < n && data[i] != CurtainMessageDecoder::Delimiter)
            continue;
        if (decoder.feed(data + start, i - start))
            recordPattern(decoder.pattern());
        start = i;
    }
}
