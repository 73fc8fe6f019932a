/*
 * Tests the SICK LMS driver at three levels: ScanMessage decoding of CoLa-A scan telegrams
 * (captured files and ones built by SickTelegrams), SickLMSSensor's background and detection on
 * synthetic lanes, and the whole sensor talking over loopback TCP to LmsPeer, a QTcpServer
 * standing in for the scanner. Loopback tests go through SickLoopback::start. It creates the
 * sensor, spies on its Scanning signal, starts it and waits for its start-up telegrams before the
 * test sends anything. Framing tests feed receiveBytes directly, without a socket. Every wait goes
 * through sickWaitUntil, which runs the event loop between checks.
 */
#include "EventLoopApplication.h"
#include "SickTelegrams.h"
#include "engine/WorkingDirectory.h"
#include "support/TestData.h"

#include "acquisition/pacpus/ScanMessage.h"
#include "acquisition/pacpus/SickFrameEvent.h"
#include "acquisition/pacpus/SickLMSSensor.h"
#include "acquisition/pacpus/SickSocket.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using namespace SickTelegrams;
using pacpus::SickLMSSensor;

namespace {

// Upper bound for every sickWaitUntil. It is polled in 10 ms steps, so there are at most 1000
// rounds.
constexpr int SickWaitMs = 10000;

// Reads a captured telegram from the test data's protocols folder. A missing file fails the test
// but still returns an empty array, so the caller's own assertions then fail too.
QByteArray capture(const QString &name)
{
    QFile f(TestData::path(QStringLiteral("protocols/") + name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
    return f.readAll();
}

// Runs the event loop in 10 ms slices until done() holds or SickWaitMs runs out. done() is checked
// once more at the end, so a condition that turns true during the last wait still counts.
template <typename Predicate> bool sickWaitUntil(Predicate done)
{
    for (int round = 0; round < SickWaitMs / 10 && !done(); ++round)
        QTest::qWait(10);
    return done();
}

// Collects the debug and warning lines of the acquisition category.
class LogCapture
{
public:
    LogCapture()
    {
        // Clearing here keeps lines from an earlier capture out of this one.
        s_lines.clear();
        // Turns on the category's debug lines so the sensor's logged telegrams reach the handler.
        QLoggingCategory::setFilterRules(QStringLiteral("gantrix.acquisition.debug=true"));
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { s_lines << text; });
    }
    ~LogCapture()
    {
        // Restores the previous handler and drops the filter rules, so later tests log as before.
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    static QString all() { return s_lines.join(u'\n'); }

private:
    // Static because the handler is a capture-less lambda used as a plain function pointer, and it
    // cannot reach an instance.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// A scanner on loopback: accepts the sensor, collects its telegrams, sends bytes.
class LmsPeer
{
public:
    // The server's socket notifier needs the application's event dispatcher,
    // so the application must exist before the server does.
    LmsPeer()
    {
        ensureEventLoopApplication();
        // Port 0 lets the system pick a free port; the sensor is pointed at it through port().
        server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return server.serverPort(); }
    bool accept()
    {
        if (!sickWaitUntil([&] { return server.hasPendingConnections(); }))
            return false;
        // The returned socket is a child of the server and is deleted with it, so tests only ever
        // reset this pointer.
        client = server.nextPendingConnection();
        return true;
    }
    // Telegrams received so far, without framing.
    QStringList commands()
    {
        // Everything read is appended to received, so the list holds every telegram since accept
        // and not only new ones.
        received += client->readAll();
        QStringList out;
        // A trailing piece without its ETX fails the check and is picked up on a later call, once
        // the rest has arrived.
        for (const QByteArray &line : received.split('\n')) {
            if (line.startsWith('\x02') && line.endsWith('\x03'))
                out << QString::fromLatin1(line.mid(1, line.size() - 2));
        }
        return out;
    }
    bool waitForCommands(int count)
    {
        // count is a total since accept, e.g. 7 once stopping has added its telegram to the six
        // start-up ones.
        return sickWaitUntil([&] { return commands().size() >= count; });
    }
    void send(const QByteArray &bytes)
    {
        client->write(bytes);
        // flush hands the bytes to the socket at once; the sensor still needs the event loop to
        // read them.
        client->flush();
    }

    QTcpServer server;
    QTcpSocket *client = nullptr;
    QByteArray received;
};

// Members are destroyed in reverse order: the spy, then the sensor, then the peer with its server,
// and wd last.
class SickLoopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureEventLoopApplication();
        ASSERT_TRUE(peer.server.isListening());
    }

    void start(bool recording = false, const QString &name = QStringLiteral("FrontLMS511"))
    {
        sensor = std::make_unique<SickLMSSensor>(
            nullptr, name, QStringLiteral("127.0.0.1"), peer.port(), recording);
        // The background matches laneValues' defaults x = 5500 and y = 1900, so a lane without a
        // face reads as empty.
        sensor->buildSyntheticBackground(5500, 1900);
        // The spy exists before startScanning, so no Scanning signal can be missed.
        scanning = std::make_unique<QSignalSpy>(sensor.get(), &SickLMSSensor::Scanning);
        sensor->startScanning();
        ASSERT_TRUE(peer.accept());
        // Six telegrams: the five start-up commands plus the configuration request checked in the
        // password test.
        ASSERT_TRUE(peer.waitForCommands(6));
    }

    bool waitForScanning(int count)
    {
        return sickWaitUntil([&] { return scanning->count() >= count; });
    }

    WorkingDirectory wd;
    LmsPeer peer;
    std::unique_ptr<SickLMSSensor> sensor;
    std::unique_ptr<QSignalSpy> scanning;
};

} // namespace

// Each captured telegram must decode to the start angle, step, count and first DIST1 values in its
// row. A last of 0 means the last value is not checked.
TEST(ScanMessageDecoding, CapturedScanDataTelegramsDecodeToTheirListedValues)
{
    struct Case {
        const char *file;
        std::uint32_t start, step;
        int count;
        std::vector<std::uint16_t> first;
        std::uint16_t last;
        int channels; // DIST channels present
    };
    const std::vector<Case> cases = {
        { "sick_lms5xx_enc1_rssi8_scandata_1.bin", 0xFFFF3CB0u, 3333, 571, { 1708, 1702, 1701 }, 0,
            1 },
        { "sick_lms5xx_enc1_rssi8_scandata_2.bin", 0xFFFF4333u, 3333, 570, { 1710, 1697, 1695 }, 0,
            1 },
        { "sick_lms5xx_enc1_rssi8_scandata_3_mixed_start.bin", 0xFFFF3CB0u, 3333, 571,
            { 1775, 1782, 1777 }, 0, 1 },
        { "sick_lms1xx_scandata_doc_example.bin", 100000, 5000, 21, { 2209 }, 2310, 1 },
        { "sick_lms511_5echo_scale2_scandata_so76586507.bin", 700000, 5000, 61, { 1296 }, 0, 5 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = capture(QString::fromLatin1(c.file));
        ASSERT_EQ(bytes.front(), '\x02');
        ASSERT_EQ(bytes.back(), '\x03');
        ScanMessage scan(bytes);
        ASSERT_TRUE(scan.isAnswerOrEvent());
        ASSERT_EQ(scan.token(1), "LMDscandata");
        QString error;
        ASSERT_TRUE(scan.decodeScan(&error)) << qPrintable(error);
        // Every capture here carries 5000 as token 16.
        EXPECT_EQ(scan.token16(), 5000u);
        EXPECT_EQ(scan.startAngle(), c.start);
        EXPECT_EQ(scan.angleStep(), c.step);
        ASSERT_EQ(scan.valueCount(ScanMessage::DIST1), c.count);
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(scan.values(ScanMessage::DIST1)[i], c.first[i]) << i;
        if (c.last) {
            EXPECT_EQ(scan.values(ScanMessage::DIST1).back(), c.last);
        }
        // Exactly the first `channels` DIST channels are present: 5 for the five-echo capture,
        // only DIST1 for the rest.
        for (int ch = 0; ch < 5; ++ch)
            EXPECT_EQ(scan.hasChannel(ScanMessage::Channel(ch)), ch < c.channels) << ch;
        // The 8-bit remission block is never reached.
        EXPECT_FALSE(scan.hasChannel(ScanMessage::RSSI1));
        EXPECT_EQ(scan.saturatedValues(), 0);
    }
    ScanMessage fiveEchoes(
        capture(QStringLiteral("sick_lms511_5echo_scale2_scandata_so76586507.bin")));
    // DIST5 of the five-echo capture has the same 61 values, and its DIST2 starts at 0.
    ASSERT_TRUE(fiveEchoes.decodeScan());
    EXPECT_EQ(fiveEchoes.valueCount(ScanMessage::DIST5), 61);
    EXPECT_EQ(fiveEchoes.values(ScanMessage::DIST2)[0], 0);
}

TEST(ScanMessageDecoding, HexTokensSkipEverythingButUpperCaseDigits)
{
    EXPECT_EQ(ScanMessage::hexValue("1A3"), 0x1A3u);
    // Lower-case a is skipped rather than read as a digit, so 1 and 3 give 0x13.
    EXPECT_EQ(ScanMessage::hexValue("1a3"), 0x13u);
    EXPECT_EQ(ScanMessage::hexValue("FFFF3CB0"), 0xFFFF3CB0u);
    // The ETX after the last token is skipped as well.
    EXPECT_EQ(ScanMessage::hexValue("225510\x03"), 0x225510u);
    // With no upper-case hex digit at all the result is 0.
    EXPECT_EQ(ScanMessage::hexValue(""), 0u);
    EXPECT_EQ(ScanMessage::hexValue("xyz"), 0u);
    // Only the last eight digits survive the 32-bit accumulator.
    EXPECT_EQ(ScanMessage::hexValue("123456789"), 0x23456789u);
}

TEST(ScanMessageDecoding, ScaleTwoDoublesAndLimitsInsteadOfWrapping)
{
    // DIST1 uses the 40000000 scale, which doubles every value, e.g. 0x288 = 648 becomes 1296.
    // RSSI1's 3F800000 scale leaves its values as they are.
    ScanMessage scan(scanData({ { "DIST1", "40000000", { 0x288, 0x7FFF, 0x8000, 0xFFFF } },
        { "RSSI1", "3F800000", { 0x12345, 7 } } }));
    ASSERT_TRUE(scan.decodeScan());
    const auto &d = scan.values(ScanMessage::DIST1);
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0], 1296);
    // 0x7FFF doubled is 0xFFFE and still fits. 0x8000 and 0xFFFF double past 16 bits and are held
    // at 0xFFFF.
    EXPECT_EQ(d[1], 0xFFFE);
    EXPECT_EQ(d[2], 0xFFFF);
    EXPECT_EQ(d[3], 0xFFFF);
    // 0x12345 is over 16 bits even unscaled and is held at 0xFFFF too.
    EXPECT_EQ(scan.values(ScanMessage::RSSI1)[0], 0xFFFF);
    EXPECT_EQ(scan.values(ScanMessage::RSSI1)[1], 7);
    // Three values saturated: DIST1's last two and RSSI1's first.
    EXPECT_EQ(scan.saturatedValues(), 3);
    // Other channel names are walked over; lower-case digits are skipped.
    ScanMessage other(
        scanData({ { "ANGL1", "3F800000", { 1, 2, 3 } }, { "DIST2", "3F800000", {} } })
            .replace(" 2 3 DIST2", " 2 3 DIST2"));
    ASSERT_TRUE(other.decodeScan());
    // ANGL1 is stepped over along with its three values, so decoding still finds DIST2 after it.
    EXPECT_FALSE(other.hasChannel(ScanMessage::DIST1));
    EXPECT_TRUE(other.hasChannel(ScanMessage::DIST2));
    ScanMessage lower(QByteArray(scanData({ { "DIST1", "3F800000", { 0x1A3, 0x1A3 } } }))
                          .replace(" 1A3 1A3 ", " 1a3 1A3 "));
    ASSERT_TRUE(lower.decodeScan());
    EXPECT_EQ(lower.values(ScanMessage::DIST1)[0], 0x13);
    EXPECT_EQ(lower.values(ScanMessage::DIST1)[1], 0x1A3);
}

TEST(ScanMessageDecoding, CountsBeyondTheTelegramAreRejectedWithAReason)
{
    // In this telegram the three values follow ' 683 3 ', and after ' 168 ' come the encoder count
    // 0 and channel count 1. Each case below edits one of these counts.
    const QByteArray good = scanData({ { "DIST1", "3F800000", { 100, 200, 300 } } });
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        { "value count far beyond", QByteArray(good).replace(" 683 3 ", " 683 FFFFFFFF ") },
        { "value count one beyond",
            QByteArray(good).replace(" 683 3 64 C8 12C 0 0 0 0 0 0", " 683 4 64 C8 12C") },
        { "encoders beyond", QByteArray(good).replace(" 168 0 1 ", " 168 FFFFFFFF 1 ") },
        { "channels beyond", QByteArray(good).replace(" 168 0 1 ", " 168 0 FFFF ") },
        { "header only",
            QByteArray("\x02sRA LMDscandata 1 1 89A27F 0 0 1 2 3 4 5 6 0 0 0 1388\x03") },
    };
    for (const auto &[what, bytes] : cases) {
        SCOPED_TRACE(what);
        ScanMessage scan(bytes);
        QString error;
        EXPECT_FALSE(scan.decodeScan(&error));
        // Every rejection comes with a non-empty reason.
        EXPECT_FALSE(error.isEmpty());
    }
    // The unedited telegram still decodes, so each failure comes from its edit alone.
    ScanMessage fine(good);
    EXPECT_TRUE(fine.decodeScan());
}

TEST(SickLMSSensorDetection, BackgroundAndDetectionFollowTheLane)
{
    ensureEventLoopApplication();
    WorkingDirectory wd;
    // Only decoding and detection are used here; startScanning is never called.
    SickLMSSensor sensor(nullptr, "FrontLMS511", "127.0.0.1", 1, false);
    // laneValues(0) is the lane without any vehicle face.
    ScanMessage empty(scanData({ { "DIST1", "3F800000", laneValues(0) } }));
    ASSERT_TRUE(empty.decodeScan());
    EXPECT_FALSE(sensor.detectObject(empty, 2)); // no background yet
    ASSERT_TRUE(sensor.buildSyntheticBackground(5500, 1900));
    // 510 background points, indexes 0 to 509 at 1/6 deg each.
    ASSERT_EQ(sensor.background().size(), 510u);
    // trunc(atan(5500 / 1900) * 343.77) = 425: floor below, boundary from there.
    EXPECT_EQ(sensor.background()[0], 1900);
    EXPECT_NEAR(sensor.background()[424], 1900 / std::cos(424 / 6.0 * std::numbers::pi / 180), 1);
    EXPECT_NEAR(sensor.background()[425], 5500 / std::sin(425 / 6.0 * std::numbers::pi / 180), 1);
    // The empty lane lies on the background everywhere, so nothing is detected.
    EXPECT_FALSE(sensor.detectObject(empty, 2));
    // Faces range from near the scanner to just inside the 5500 boundary. distance() reports the
    // face's horizontal distance to within 1.
    for (const int face : { 600, 2500, 4000, 5300 }) {
        ScanMessage scan(scanData({ { "DIST1", "3F800000", laneValues(face) } }));
        ASSERT_TRUE(scan.decodeScan());
        ASSERT_TRUE(sensor.detectObject(scan, 2)) << face;
        EXPECT_NEAR(sensor.distance(), face, 1);
    }
    // A DIST1 channel shorter than the window: detection stops at its end.
    for (const int values : { 0, 1, 2, 3, 100, 509 }) {
        auto lane = laneValues(2500);
        lane.resize(size_t(values));
        ScanMessage scan(scanData({ { "DIST1", "3F800000", lane } }));
        ASSERT_TRUE(scan.decodeScan());
        (void)sensor.detectObject(scan, 2);
    }
}

TEST_F(SickLoopback, StartUpCommandsCarryThePasswordOfTheStationFileAndNeverLogIt)
{
    // Runs twice: first with no station file, so the built-in password is sent, then with
    // FrontAccessPassword taken from the file.
    for (const bool configured : { false, true }) {
        SCOPED_TRACE(configured);
        if (configured)
            wd.writeStationFile("[TCP]\r\nFrontAccessPassword=B21ACE26\r\n");
        // Created before start so the start-up telegrams are logged into it.
        LogCapture log;
        start();
        const QString password = configured ? "B21ACE26" : "7D3A0E6B";
        const QStringList commands = peer.commands();
        ASSERT_GE(commands.size(), 6);
        // The first five telegrams are checked in order; the configuration request only has to
        // appear somewhere among them.
        EXPECT_EQ(commands.mid(0, 5),
            QStringList(
                { "sMN SetAccessMode 03 " + password, "sWN LMPoutputRange 1 683 DBBA0 1C3A90",
                    "sMN mEEwriteall", "sMN Run", "sEN LMDscandata 1" }));
        // Configuration is asked for once connected.
        EXPECT_TRUE(commands.contains("sRN LMPscancfg"));
        // The sensor ends each telegram with ETX and a newline, which commands() splits on.
        EXPECT_TRUE(peer.received.endsWith("\x03\n"));
        // The log shows SetAccessMode with the password as eight stars, and the password itself
        // appears nowhere.
        EXPECT_TRUE(log.all().contains("SetAccessMode 03 ********"));
        EXPECT_FALSE(log.all().contains(password)) << qPrintable(log.all());

        // The captured LMPscancfg answer sets frequency, resolution and both angles. Waiting on
        // frequency shows it has been decoded.
        peer.send(capture("sick_lms1xx_lmpscancfg_doc_example.bin"));
        ASSERT_TRUE(sickWaitUntil([&] { return sensor->frequency() == 5000; }));
        EXPECT_EQ(sensor->resolution(), 5000);
        // The start angle arrives as an unsigned 32-bit hex value and reads back negative through
        // int.
        EXPECT_EQ(sensor->startAngle(), int(0xFFF92230u));
        EXPECT_EQ(sensor->stopAngle(), 0x225510);

        sensor->stopScanning();
        // Stopping sends a seventh telegram, which turns the scan-data events off.
        ASSERT_TRUE(peer.waitForCommands(7));
        EXPECT_EQ(peer.commands().last(), "sEN LMDscandata 0");
        // Waits until the peer's socket sees the sensor close the connection.
        ASSERT_TRUE(sickWaitUntil([&] {
            return peer.client->state() != QAbstractSocket::ConnectedState
                || peer.client->waitForDisconnected(10);
        }));
        // Prepares the next round. The old socket stays a child of the server, and received is
        // cleared so commands() counts only the new connection's telegrams.
        sensor.reset();
        peer.client = nullptr;
        peer.received.clear();
    }
}

TEST_F(SickLoopback, EveryScanGivesOneSignalInOrderAndOtherTelegramsNone)
{
    start();
    // Answers to commands, events of other kinds and status answers are not scans.
    for (const char *file :
        { "sick_lms151_sAN_SetAccessMode_mrpt629.bin", "sick_lms151_sAN_mLMPsetscancfg_mrpt629.bin",
            "sick_lms151_sRA_STlms_mrpt629.bin", "sick_sEA_LMDscandata_1_doc_example.bin" })
        peer.send(capture(QString::fromLatin1(file)));
    // Two scans in one write, with noise before, between and after them.
    peer.send("junk" + scanData({ { "DIST1", "3F800000", laneValues(3000) } }) + "\r\n\x03"
        + scanData({ { "DIST1", "3F800000", laneValues(0) } }, "sSN") + "tail");
    ASSERT_TRUE(waitForScanning(2));
    // Each Scanning signal carries the detected distance as its first argument: about 3000 for the
    // face, 0 for the empty lane.
    EXPECT_NEAR(scanning->at(0).at(0).toInt(), 3000, 1);
    EXPECT_EQ(scanning->at(1).at(0).toInt(), 0);
    // A real LMS5xx scan of a room: its objects reach down to the beam at 0 deg,
    // whose horizontal distance is 0, and a distance of 0 is not sent.
    peer.send(capture(QStringLiteral("sick_lms5xx_enc1_rssi8_scandata_1.bin")));
    peer.send(scanData({ { "DIST1", "3F800000", laneValues(3500) } }));
    ASSERT_TRUE(waitForScanning(3));
    EXPECT_NEAR(scanning->at(2).at(0).toInt(), 3500, 1);
    // A short extra wait shows that no late fourth signal arrives.
    QTest::qWait(50);
    EXPECT_EQ(scanning->count(), 3);
}

TEST_F(SickLoopback, TelegramSplitOverTwoReadsIsDecodedOnceAfterTheSecond)
{
    start();
    const QByteArray telegram = scanData({ { "DIST1", "3F800000", laneValues(2700) } });
    int expected = 0;
    // Split points run from the first byte to one before the end. Each round sends one whole
    // telegram in two writes.
    for (const qsizetype at :
        { qsizetype(1), qsizetype(2), qsizetype(100), telegram.size() / 2, telegram.size() - 1 }) {
        SCOPED_TRACE(at);
        peer.send(telegram.left(at));
        // The first part is held whole as pending bytes and gives no signal yet.
        ASSERT_TRUE(sickWaitUntil([&] { return sensor->pendingBytes() == at; }));
        EXPECT_EQ(scanning->count(), expected);
        peer.send(telegram.mid(at));
        ASSERT_TRUE(waitForScanning(++expected));
        EXPECT_NEAR(scanning->last().at(0).toInt(), 2700, 1);
        // After the second part exactly one more signal arrives, and nothing is left pending.
        EXPECT_EQ(sensor->pendingBytes(), 0);
    }
}

TEST(SickLMSSensorFraming, EverySplitPositionOfARealTelegramGivesOneScan)
{
    ensureEventLoopApplication();
    WorkingDirectory wd;
    // There is no connection here; bytes are fed through receiveBytes straight into the framing.
    SickLMSSensor sensor(nullptr, "FrontLMS511", "127.0.0.1", 1, false);
    sensor.buildSyntheticBackground(5500, 1900);
    QSignalSpy scanning(&sensor, &SickLMSSensor::Scanning);
    // Two telegrams back to back, so split points fall inside the first, between the two and
    // inside the second.
    const QByteArray telegram = capture(QStringLiteral("sick_lms1xx_scandata_doc_example.bin"))
        + scanData({ { "DIST1", "3F800000", laneValues(4100) } });
    // at runs from 0 to size, so the first part is empty once and the second part is empty once.
    for (qsizetype at = 0; at <= telegram.size(); ++at) {
        sensor.receiveBytes(telegram.left(at));
        sensor.receiveBytes(telegram.mid(at));
    }
    // Each of the size + 1 rounds gives two signals; a 1000-byte pair, for example, gives 2002.
    ASSERT_EQ(scanning.count(), 2 * (telegram.size() + 1));
    for (int i = 0; i < scanning.count(); i += 2) {
        // The documented example signals 0, and the lane scan signals about 4100.
        EXPECT_EQ(scanning.at(i).at(0).toInt(), 0);
        EXPECT_NEAR(scanning.at(i + 1).at(0).toInt(), 4100, 1);
    }
    EXPECT_EQ(sensor.pendingBytes(), 0);
}

TEST_F(SickLoopback, BrokenScansAndEndlessGarbageNeitherStopNorSwellTheSensor)
{
    start();
    const QByteArray good = scanData({ { "DIST1", "3F800000", { 100, 200, 300 } } });
    // A value count far beyond the telegram, then an encoder count far beyond it.
    peer.send(QByteArray(good).replace(" 683 3 ", " 683 FFFFFFFF "));
    peer.send(QByteArray(good).replace(" 168 0 1 ", " 168 7FFFFFFF 1 "));
    // 571 values give the count 23B. The lower-case b is skipped, so the count reads 0x23 and the
    // tokens that follow no longer line up.
    peer.send(
        scanData({ { "DIST1", "3F800000", laneValues(2000) } }).replace(" 683 23B ", " 683 23b "));
    // Garbage: megabytes without a telegram end, some with starts in them.
    QRandomGenerator random(7);
    qsizetype sent = 0;
    for (int chunk = 0; chunk < 48; ++chunk) {
        QByteArray noise(64 * 1024, '\0');
        for (char &c : noise)
            c = char(random.bounded(4, 256));
        // Every third chunk gets an STX at offset 1000, which opens a telegram that never ends.
        if (chunk % 3 == 0)
            noise[1000] = '\x02';
        peer.send(noise);
        sent += noise.size();
        // While chunks are arriving, the buffer may hold one chunk more than the limit before it
        // is trimmed.
        EXPECT_LE(sensor->pendingBytes(), SickLMSSensor::MaxTelegramBytes + 64 * 1024);
    }
    // Waits until the peer's socket has written out all 3 MiB (48 × 64 KiB).
    ASSERT_TRUE(sickWaitUntil([&] { return peer.client->bytesToWrite() == 0; }));
    QTest::qWait(200); // let the last chunks in
    EXPECT_LE(sensor->pendingBytes(), SickLMSSensor::MaxTelegramBytes);
    // The ETX ends whatever garbage the sensor still holds, so the next scan starts clean.
    peer.send("\x03");
    peer.send(scanData({ { "DIST1", "3F800000", laneValues(3300) } }));
    // Waits for a signal with a nonzero distance, since earlier telegrams may have signalled 0.
    ASSERT_TRUE(
        sickWaitUntil([&] { return !scanning->isEmpty() && scanning->last().at(0).toInt() != 0; }));
    EXPECT_NEAR(scanning->last().at(0).toInt(), 3300, 1);
}

TEST_F(SickLoopback, RecordingAppendsEveryChannelAndAMarkPerScan)
{
    start(true);
    const QString file = sensor->recordingFileName();
    // The file is named after the sensor, with _data.utc appended.
    EXPECT_EQ(file, "FrontLMS511_data.utc");
    ASSERT_TRUE(QFileInfo::exists(file));
    peer.send(scanData({ { "DIST1", "3F800000", { 1, 2, 0x1234 } }, { "ANGL1", "3F800000", { 9 } },
        { "RSSI1", "3F800000", { 0xABCD, 5 } } }));
    peer.send(capture(QStringLiteral("sick_lms511_5echo_scale2_scandata_so76586507.bin")));
    ASSERT_TRUE(waitForScanning(2));
    sensor->stopScanning();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // First scan: 3 DIST1 and 2 RSSI1 values at 2 bytes each, then a 4-byte mark; ANGL1 adds
    // nothing. Second scan: 5 channels of 61 values, then the mark.
    ASSERT_EQ(bytes.size(), (3 + 2) * 2 + 4 + 5 * 61 * 2 + 4);
    // Values are written as little-endian 16-bit numbers: 1, 2, 0x1234, 0xABCD and 5, followed by
    // the mark.
    EXPECT_EQ(
        bytes.left(14), QByteArray("\x01\x00\x02\x00\x34\x12\xCD\xAB\x05\x00\x00\x43\x54\x55", 14));
    EXPECT_EQ(bytes.mid(14, 2), QByteArray("\x10\x05", 2)); // 0x288 doubled = 1296
    EXPECT_EQ(bytes.right(4), QByteArray("\x00\x43\x54\x55", 4));
}

TEST_F(SickLoopback, ARecordingFileThatCannotBeOpenedLeavesScanningRunning)
{
    // The folder does not exist, so the recording file cannot be created.
    start(true, QStringLiteral("missing-folder/FrontLMS511"));
    EXPECT_FALSE(sensor->isRecording());
    peer.send(scanData({ { "DIST1", "3F800000", laneValues(3100) } }));
    ASSERT_TRUE(waitForScanning(1));
    EXPECT_NEAR(scanning->at(0).at(0).toInt(), 3100, 1);
}

TEST(SickSocketEvents, ReceivedChunksArePostedAsFrameEvents)
{
    pacpus::SickFrameEvent event(QByteArray("\x02sRA\x03"));
    // Frame events use the custom event type 1522.
    EXPECT_EQ(event.type(), QEvent::Type(1522));
    EXPECT_EQ(event.size(), 5);
    // takeBytes moves the bytes out and leaves the event empty.
    EXPECT_EQ(event.takeBytes(), QByteArray("\x02sRA\x03"));
    EXPECT_EQ(event.size(), 0);
    // The password after 'SetAccessMode 03 ' becomes eight stars, and the closing ETX goes with
    // it. Text without that command passes unchanged.
    EXPECT_EQ(pacpus::SickSocket::loggable("\x02sMN SetAccessMode 03 F4724744\x03"),
        "\x02sMN SetAccessMode 03 ********");
    EXPECT_EQ(pacpus::SickSocket::loggable("sMN Run"), "sMN Run");
}
