#include "EventLoopApplication.h"
#include "RslDatagrams.h"
#include "engine/WorkingDirectory.h"
#include "support/TestData.h"

#include "acquisition/RSL430Socket.h"

#include <QFile>
#include <QHostAddress>
#include <QSignalSpy>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using namespace RslDatagrams;

namespace {

constexpr int FrontX = 5500;
constexpr int FrontY = 1900;
constexpr int RslWaitMs = 10000;

double radians(double tenthDegrees)
{
    return tenthDegrees * 0.1 * std::numbers::pi / 180.0;
}

// The empty lane as the scanner sees it: the floor plane at y for the low
// angles, the boundary plane at x beyond; with a vehicle face at horizontal
// distance `face` (0: none), the beams that reach it first show it.
std::vector<std::uint16_t> laneScan(int face)
{
    std::vector<std::uint16_t> values(901);
    for (int i = 0; i < 901; ++i) {
        const double a = radians(i);
        const double lane = std::min(
            std::cos(a) > 1e-9 ? FrontY / std::cos(a) : 1e9, i > 0 ? FrontX / std::sin(a) : 1e9);
        double range = std::min(lane, 65535.0);
        if (face > 0 && i > 0) {
            const double toFace = std::ceil(face / std::sin(a));
            if (toFace < lane - 60)
                range = toFace;
        }
        values[size_t(i)] = std::uint16_t(range);
    }
    return values;
}

class RslLoopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureEventLoopApplication();
        rsl = std::make_unique<RSL430Socket>(0);
        rsl->setScannerAddress(QStringLiteral("127.0.0.1"));
        rsl->connectToServer(QStringLiteral("127.0.0.1"), 0);
        ASSERT_NE(rsl->localPort(), 0);
        ASSERT_TRUE(rsl->buildBackground(FrontX, FrontY));
        scanning = std::make_unique<QSignalSpy>(rsl.get(), &RSL430Socket::Scanning);
        errors = std::make_unique<QSignalSpy>(rsl.get(), &RSL430Socket::SettingError);
    }

    void send(const QByteArray &datagram)
    {
        ASSERT_EQ(sender.writeDatagram(datagram, QHostAddress::LocalHost, rsl->localPort()),
            datagram.size());
    }

    // Sends a whole scan and waits for its signal.
    int scanAndWait(std::uint32_t scan, int face)
    {
        const int before = int(scanning->count());
        const auto values = laneScan(face);
        send(fragment0(scan, values));
        send(fragment1(scan, values));
        if (!waitForScanning(before + 1))
            return -1;
        return scanning->last().at(0).toInt();
    }

    bool waitForScanning(int count)
    {
        for (int round = 0; round < 20 && scanning->count() < count; ++round)
            scanning->wait(RslWaitMs / 20);
        return scanning->count() >= count;
    }

    bool waitForError(int count)
    {
        for (int round = 0; round < 20 && errors->count() < count; ++round)
            errors->wait(RslWaitMs / 20);
        return errors->count() >= count;
    }

    WorkingDirectory wd;
    QUdpSocket sender;
    std::unique_ptr<RSL430Socket> rsl;
    std::unique_ptr<QSignalSpy> scanning;
    std::unique_ptr<QSignalSpy> errors;
};

} // namespace

TEST(RSL430SocketSetup, WindowEndComesFromTheStationFileAndBackgroundSplitsAtTheCorner)
{
    ensureEventLoopApplication();
    WorkingDirectory wd;
    {
        RSL430Socket rsl(0);
        EXPECT_EQ(rsl.rangeEnd(), 885);
        EXPECT_EQ(rsl.count(), 885);
    }
    wd.writeStationFile("[Calibration]\r\nFrontEnd=700.9\r\n");
    RSL430Socket rsl(0);
    EXPECT_EQ(rsl.count(), 700);

    ASSERT_TRUE(rsl.buildBackground(FrontX, FrontY));
    ASSERT_EQ(rsl.count(), 900);
    ASSERT_EQ(rsl.background().size(), 900u);
    // trunc(atan(5500 / 1900) * 572.958) = 709: the floor up to 708, the boundary from 709.
    EXPECT_EQ(rsl.background()[0], FrontY);
    EXPECT_NEAR(rsl.background()[708], FrontY / std::cos(radians(708)), 1.0);
    EXPECT_NEAR(rsl.background()[709], FrontX / std::sin(radians(709)), 1.0);
    EXPECT_NEAR(rsl.background()[899], FrontX / std::sin(radians(899)), 1.0);
}

TEST_F(RslLoopback, OneScanOneSignalWhicheverFragmentComesFirst)
{
    const auto car = laneScan(3200);
    send(fragment0(7, car));
    send(fragment1(7, car));
    ASSERT_TRUE(waitForScanning(1));
    EXPECT_NEAR(scanning->at(0).at(0).toInt(), 3200, 1);

    send(fragment1(8, laneScan(2500)));
    send(fragment0(8, laneScan(2500)));
    ASSERT_TRUE(waitForScanning(2));
    EXPECT_NEAR(scanning->at(1).at(0).toInt(), 2500, 1);

    // The empty lane gives 0.
    EXPECT_EQ(scanAndWait(9, 0), 0);
    EXPECT_EQ(scanning->count(), 3);
    EXPECT_EQ(errors->count(), 0);
}

// Only the configured front scanner is heard: a sender on another address,
// however well-formed its datagrams, moves nothing.
TEST_F(RslLoopback, DatagramsOfAForeignSenderAreIgnored)
{
    QUdpSocket foreign;
    ASSERT_TRUE(foreign.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    const auto values = laneScan(3000);
    for (std::uint32_t scan = 1; scan <= 3; ++scan) {
        foreign.writeDatagram(fragment0(scan, values), QHostAddress::LocalHost, rsl->localPort());
        foreign.writeDatagram(fragment1(scan, values), QHostAddress::LocalHost, rsl->localPort());
        foreign.writeDatagram(QByteArray(999, 'x'), QHostAddress::LocalHost, rsl->localPort());
    }
    // The scanner's own scan after them is the first one seen.
    EXPECT_NEAR(scanAndWait(10, 3000), 3000, 1);
    EXPECT_EQ(scanning->count(), 1);
    EXPECT_EQ(errors->count(), 0);
    EXPECT_FALSE(rsl->isFromScanner(QHostAddress(QStringLiteral("127.0.0.2"))));
    EXPECT_TRUE(rsl->isFromScanner(QHostAddress(QStringLiteral("::ffff:127.0.0.1"))));
}

// A flood of forged source addresses: the first senders are named once each in
// the log, every further one is only counted; neither the list nor the log
// grows with the flood, and the scanner is still heard.
TEST_F(RslLoopback, ForeignSendersAreNamedUpToABoundThenOnlyCounted)
{
    QStringList warnings;
    static QStringList *sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg && text.contains(QStringLiteral("RSL 430")))
                *sink << text;
        });

    // Real datagrams from more loopback addresses than are named.
    constexpr int realSenders = RSL430Socket::MaxNamedSenders + 6;
    std::vector<std::unique_ptr<QUdpSocket>> senders;
    for (int i = 0; i < realSenders; ++i) {
        auto socket = std::make_unique<QUdpSocket>();
        const QHostAddress address(quint32((127u << 24) + 2 + quint32(i)));
        ASSERT_TRUE(socket->bind(address, 0)) << address.toString().toStdString();
        socket->writeDatagram(
            fragment0(1, laneScan(3000)), QHostAddress::LocalHost, rsl->localPort());
        senders.push_back(std::move(socket));
    }
    // Datagrams queue in the order sent: when the scanner's scan is seen, all
    // the foreign ones have been dropped.
    EXPECT_NEAR(scanAndWait(10, 3000), 3000, 1);
    EXPECT_EQ(rsl->namedForeignSenders(), RSL430Socket::MaxNamedSenders);
    EXPECT_EQ(rsl->unnamedForeignDatagrams(), realSenders - RSL430Socket::MaxNamedSenders);

    // Twenty thousand more (as the datagram handler sees their senders).
    for (quint32 i = 0; i < 20000; ++i)
        EXPECT_FALSE(rsl->isFromScanner(QHostAddress((10u << 24) + i)));
    // A sender already named stays named and is not counted again.
    EXPECT_FALSE(rsl->isFromScanner(QHostAddress(QStringLiteral("127.0.0.2"))));
    EXPECT_TRUE(rsl->isFromScanner(QHostAddress::LocalHost));
    qInstallMessageHandler(previous);
    sink = nullptr;

    EXPECT_EQ(rsl->namedForeignSenders(), RSL430Socket::MaxNamedSenders);
    EXPECT_EQ(rsl->unnamedForeignDatagrams(), realSenders - RSL430Socket::MaxNamedSenders + 20000);
    // One line per named sender, then one at each doubling of the count.
    EXPECT_LE(warnings.size(), RSL430Socket::MaxNamedSenders + 16);
    EXPECT_EQ(warnings.filter(QStringLiteral("127.0.0.2 ")).size(), 1);
    EXPECT_TRUE(warnings.filter(QStringLiteral("10.0.")).isEmpty());
    EXPECT_TRUE(warnings.last().contains(QStringLiteral("16384 datagrams ignored")))
        << warnings.last().toStdString();
}

TEST(RSL430SocketSender, WithoutAnAddressOfTheScannerNothingIsHeard)
{
    ensureEventLoopApplication();
    WorkingDirectory wd;
    RSL430Socket rsl(0);
    rsl.setScannerAddress(QStringLiteral("front-scanner"));
    EXPECT_FALSE(rsl.isFromScanner(QHostAddress::LocalHost));
}

TEST_F(RslLoopback, FragmentsOfAnOlderScanAreDropped)
{
    send(fragment0(7, laneScan(3000)));
    // Scan 6 is older than the scan 7 under way: neither fragment counts.
    send(fragment0(6, laneScan(1000)));
    send(fragment1(6, laneScan(1000)));
    send(fragment1(7, laneScan(3000)));
    ASSERT_TRUE(waitForScanning(1));
    EXPECT_NEAR(scanning->at(0).at(0).toInt(), 3000, 1);
    EXPECT_NEAR(scanAndWait(10, 4000), 4000, 1);
    EXPECT_EQ(scanning->count(), 2);
}

TEST_F(RslLoopback, ScanNumbersGoOnAcrossTheCounterWrap)
{
    for (const std::uint32_t scan :
        { 0x7FFFFFFEu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0u, 1u, 2u }) {
        SCOPED_TRACE(scan);
        EXPECT_NEAR(scanAndWait(scan, 2000 + int(scan % 7) * 100), 2000 + int(scan % 7) * 100, 1);
    }
    // Behind the counter still counts as old.
    send(fragment0(0xFFFFFFF0u, laneScan(1000)));
    send(fragment1(0xFFFFFFF0u, laneScan(1000)));
    EXPECT_NEAR(scanAndWait(3, 1500), 1500, 1);
    EXPECT_EQ(scanning->count(), 8);
}

TEST_F(RslLoopback, DatagramsOfWrongSizeReportTheirFragmentOrAreIgnored)
{
    const std::vector<std::uint16_t> v490(490, 1000), v411(411, 1000);
    struct Case {
        const char *what;
        QByteArray datagram;
        int error; // -1: ignored without an error
    };
    const std::vector<Case> cases = {
        { "empty", QByteArray(), -1 },
        { "one byte", QByteArray(1, '\x06'), -1 },
        { "header cut short", datagram(6, 0, 50, {}).left(19), -1 },
        { "header only", datagram(6, 0, 50, {}), 0 },
        { "fragment 0 of 1002 bytes", datagram(6, 0, 50, v490, 1002), 0 },
        { "fragment 0 of 998 bytes", datagram(6, 0, 50, v490, 998), 0 },
        { "fragment 0 announcing a huge length", datagram(6, 0, 50, v490, 0xFFFFFFFF), 0 },
        { "fragment 0 announcing 1000 bytes in 100", datagram(6, 0, 50, v490).left(100), 0 },
        { "fragment 0 announcing 1000 bytes in 999", datagram(6, 0, 50, v490).left(999), 0 },
        { "fragment 1 of 844 bytes", datagram(6, 1, 50, v411, 844), 1 },
        { "fragment 1 of 1000 bytes", datagram(6, 1, 50, v490), 1 },
        { "fragment 1 with a length below its header", datagram(6, 1, 50, v411, 4), 1 },
        { "fragment 2", datagram(6, 2, 50, v490), -1 },
        { "fragment 65535", datagram(6, 0xFFFF, 50, std::vector<std::uint16_t>(600, 1)), -1 },
        { "type 3", datagram(3, 0, 50, std::vector<std::uint16_t>(720, 1)), -1 },
        { "type 1", datagram(1, 0, 50, std::vector<std::uint16_t>(14, 1)), -1 },
        { "oversized datagram of another type", QByteArray(60000, '\x7f'), -1 },
    };
    int expectedErrors = 0;
    std::uint32_t scan = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        send(c.datagram);
        if (c.error >= 0) {
            ++expectedErrors;
            ASSERT_TRUE(waitForError(expectedErrors));
            EXPECT_EQ(errors->last().at(0).toInt(), c.error);
        }
        // The next good scan is handled as ever, and nothing else was reported.
        const int before = int(scanning->count());
        EXPECT_NEAR(scanAndWait(scan++, 2800), 2800, 1);
        EXPECT_EQ(scanning->count(), before + 1);
        EXPECT_EQ(errors->count(), expectedErrors);
    }
}

TEST_F(RslLoopback, AFragmentZeroOfTenHundredAndOneBytesIsAccepted)
{
    // The value count is (total - 20) / 2 in whole values.
    const auto values = laneScan(2222);
    QByteArray first = fragment0(40, values);
    first.append('\0');
    qToLittleEndian<quint32>(1001, first.data());
    send(first);
    send(fragment1(40, values));
    ASSERT_TRUE(waitForScanning(1));
    EXPECT_NEAR(scanning->at(0).at(0).toInt(), 2222, 1);
    EXPECT_EQ(errors->count(), 0);
}

TEST_F(RslLoopback, CapturedRsl400DatagramsAreReportedOrIgnored)
{
    const auto capture = [](const char *name) {
        QFile f(TestData::path(QStringLiteral("protocols/") + QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    };
    // A type-6 scan of 339 values where the station expects 490.
    const QByteArray distances = capture("rsl400_udp_id6_distance_scan314257.bin");
    ASSERT_EQ(distances.size(), 698);
    send(distances);
    ASSERT_TRUE(waitForError(1));
    EXPECT_EQ(errors->at(0).at(0).toInt(), 0);

    // Status profiles and distance-and-signal blocks are not used.
    send(capture("rsl400_udp_id1_status_scan314257.bin"));
    send(capture("rsl400_udp_id1_status_leuze_ros2_test.bin"));
    for (int block = 0; block < 8; ++block)
        send(capture(
            qPrintable(QStringLiteral("rsl400_udp_id3_scan313622_block%1.bin").arg(block))));
    EXPECT_NEAR(scanAndWait(400000, 3500), 3500, 1);
    EXPECT_EQ(scanning->count(), 1);
    EXPECT_EQ(errors->count(), 1);
}

TEST(RSL430SocketDetection, WithoutBackgroundEveryScanGivesZero)
{
    ensureEventLoopApplication();
    WorkingDirectory wd;
    RSL430Socket rsl(0);
    QSignalSpy scanning(&rsl, &RSL430Socket::Scanning);
    const auto values = laneScan(3000);
    EXPECT_EQ(rsl.handleDatagram(fragment0(1, values)), RSL430Socket::DatagramOutcome::Stored);
    EXPECT_EQ(rsl.handleDatagram(fragment1(1, values)), RSL430Socket::DatagramOutcome::Detected);
    ASSERT_EQ(scanning.count(), 1);
    EXPECT_EQ(scanning.at(0).at(0).toInt(), 0);
}

TEST(RSL430SocketDetection, NeedsTwoObjectValuesNearTheirNeighbours)
{
    ensureEventLoopApplication();
    WorkingDirectory wd;
    RSL430Socket rsl(0);
    ASSERT_TRUE(rsl.buildBackground(FrontX, FrontY));
    QSignalSpy scanning(&rsl, &RSL430Socket::Scanning);
    const auto scanWith = [&](std::uint32_t scan, const std::vector<std::uint16_t> &values) {
        rsl.handleDatagram(fragment0(scan, values));
        rsl.handleDatagram(fragment1(scan, values));
        return scanning.last().at(0).toInt();
    };
    auto values = laneScan(0);
    // A lone short value is noise: its neighbours differ by far more than 0.63 %.
    values[800] = 2000;
    EXPECT_EQ(scanWith(1, values), 0);
    // Three in a row give one value with both neighbours near: still below the minimum of two.
    values[799] = values[801] = 2000;
    EXPECT_EQ(scanWith(2, values), 0);
    // Four in a row give two; the nearer horizontal distance of the two wins.
    values[802] = 2000;
    EXPECT_EQ(scanWith(3, values), int(2000 * std::sin(radians(800))));
    // Values less than 51 mm short of the background are not objects.
    auto near = laneScan(0);
    for (int i = 750; i < 760; ++i)
        near[size_t(i)] = std::uint16_t(rsl.background()[size_t(i)] - 50);
    EXPECT_EQ(scanWith(4, near), 0);
    for (int i = 750; i < 760; ++i)
        near[size_t(i)] = std::uint16_t(rsl.background()[size_t(i)] - 51);
    EXPECT_GT(scanWith(5, near), 0);
}

TEST(RSL430SocketDetection, WindowsReachingPastTheTablesOrTheScanStayInside)
{
    ensureEventLoopApplication();
    WorkingDirectory wd;
    RSL430Socket rsl(0);
    ASSERT_TRUE(rsl.buildBackground(FrontX, FrontY));
    // A window past the scan's values and a rotation past the angle table.
    rsl.setRangeEnd(5000);
    rsl.setScannerRotate(400);
    QSignalSpy scanning(&rsl, &RSL430Socket::Scanning);
    const auto values = laneScan(3000);
    rsl.handleDatagram(fragment0(1, values));
    rsl.handleDatagram(fragment1(1, values));
    EXPECT_EQ(scanning.count(), 1);
    rsl.setRangeStart(-300);
    rsl.setScannerRotate(-2000);
    rsl.handleDatagram(fragment0(2, values));
    rsl.handleDatagram(fragment1(2, values));
    EXPECT_EQ(scanning.count(), 2);
}
