/*
 * Tests the two front devices that ROD4ScannerFront can drive besides a ROD4, picked by the
 * station file's LidarType: an RSL 430 that sends UDP datagrams and a SICK LMS reached over TCP.
 * Each test writes a station file into a fresh working directory, then calls initialize,
 * setBeamWindow, buildSyntheticBackground and startAcquisition on the front in that order. The
 * test then plays the device itself, sending scans or reading commands on a local socket. It
 * checks the driver's signals, its current distance and what it sends back. All socket traffic is
 * delivered by the Qt event loop, which waitUntil keeps turning.
 */
#include "EventLoopApplication.h"
#include "RslDatagrams.h"
#include "SickTelegrams.h"
#include "engine/WorkingDirectory.h"

#include "acquisition/ROD4ScannerFront.h"
#include "acquisition/RSL430Socket.h"
#include "acquisition/pacpus/SickLMSSensor.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

// Polls every 10 ms through QTest::qWait, which runs the event loop so that datagrams, socket
// reads and signals get handled between checks. After ms / 10 rounds it checks once more and
// returns that result, so a condition met during the last wait still counts; the default 10000
// gives 1000 rounds.
template <typename Predicate> bool waitUntil(Predicate done, int ms = 10000)
{
    for (int round = 0; round < ms / 10 && !done(); ++round)
        QTest::qWait(10);
    return done();
}

// Holds only the keys these tests use: the front type, the front address and port, and the front
// mounting height of 1900.
QByteArray stationFile(int lidarType, int frontPort)
{
    return "[LidarType]\nFront=" + QByteArray::number(lidarType)
        + "\n[TCP]\nIPFront=127.0.0.1\nFrontPort=" + QByteArray::number(frontPort)
        + "\n[Calibration]\nHeightFront=1900\n";
}

// Binding port 0 lets the system choose a free port. The probe socket is destroyed on return,
// which releases the port for the front to bind. If the bind fails the port reads 0, which the
// caller rejects.
int freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

} // namespace

// LidarType 3: the RSL 430 listens on the local address and the front port; its
// scans become the front distance while measuring, the idle distance when
// stopped, and its size errors reach the driver's own signal.
TEST(ROD4ScannerFrontVariants, Rsl430DeliversDistancesWaitingAndSettingErrors)
{
    // The sockets and QSignalSpy deliver through the Qt event loop, so an application object must
    // exist before anything is created.
    ensureEventLoopApplication();
    WorkingDirectory wd;
    const int port = freeUdpPort();
    ASSERT_NE(port, 0);
    wd.writeStationFile(stationFile(3, port));
    ROD4ScannerFront front;
    // Scans come only when the test sends them.
    front.setSupervisionTimes(600000, 600000);
    ASSERT_EQ(front.lidarType(), 3);
    ASSERT_TRUE(front.initialize());
    ASSERT_NE(front.rslSocket(), nullptr);
    EXPECT_EQ(front.rslSocket()->localPort(), port);
    EXPECT_EQ(front.state(), 2);
    // The window 280..500 leaves 220 beams in the front's background, while the RSL socket keeps
    // its own 900-entry background.
    front.setBeamWindow(280, 500, 0);
    ASSERT_TRUE(front.buildSyntheticBackground(5500, 1900));
    EXPECT_EQ(front.rslSocket()->background().size(), 900u);
    EXPECT_EQ(front.background().size(), 220u);
    ASSERT_TRUE(front.startAcquisition());
    front.setIdleDistance(21000);

    QSignalSpy scanning(&front, &ROD4ScannerFront::Scanning);
    QSignalSpy waiting(&front, &ROD4ScannerFront::Waiting);
    QSignalSpy errors(&front, &ROD4ScannerFront::SettingError);
    QUdpSocket sender;
    std::uint32_t scan = 10;
    // Builds 901 ranges at 0.1° steps, each the nearer of two lane surfaces: 1900 / cos and 5500 /
    // sin. Where the face range ceil(face / sin) is more than 60 mm nearer than the lane, the face
    // range replaces it; face 0 leaves the empty lane. Ranges are clamped to 65535 to fit in 16
    // bits, and each scan number goes out as two fragments.
    const auto sendScan = [&](int face) {
        // The same lane the station's background describes, with a face at `face`.
        std::vector<std::uint16_t> values(901);
        for (int i = 0; i < 901; ++i) {
            const double a = i * 0.1 * std::numbers::pi / 180.0;
            double lane = std::min(
                std::cos(a) > 1e-9 ? 1900 / std::cos(a) : 1e9, i > 0 ? 5500 / std::sin(a) : 1e9);
            if (face > 0 && i > 0 && std::ceil(face / std::sin(a)) < lane - 60)
                lane = std::ceil(face / std::sin(a));
            values[size_t(i)] = std::uint16_t(std::min(lane, 65535.0));
        }
        ++scan;
        sender.writeDatagram(RslDatagrams::fragment0(scan, values), QHostAddress::LocalHost, port);
        sender.writeDatagram(RslDatagrams::fragment1(scan, values), QHostAddress::LocalHost, port);
    };

    // In state 9 every scan sets the current distance and emits Scanning with it.
    front.setState(9);
    sendScan(4200);
    ASSERT_TRUE(waitUntil([&] { return scanning.count() == 1; }));
    EXPECT_NEAR(front.currentDistance(), 4200, 1);
    EXPECT_NEAR(scanning.at(0).at(0).toInt(), 4200, 1);
    // A scan without object sets the distance to 0 while measuring.
    sendScan(0);
    ASSERT_TRUE(waitUntil([&] { return scanning.count() == 2; }));
    EXPECT_EQ(front.currentDistance(), 0);
    EXPECT_NEAR(front.previousDistance(), 4200, 1);

    // In state 8 a scan emits Waiting and leaves the idle distance of 21000 as the current
    // distance, whatever face it shows; Scanning stays at two.
    front.setState(8);
    sendScan(3000);
    ASSERT_TRUE(waitUntil([&] { return waiting.count() == 1; }));
    EXPECT_EQ(front.currentDistance(), 21000);
    EXPECT_EQ(scanning.count(), 2);

    // A datagram that does not have a scan's layout makes the driver emit SettingError, here with
    // code 1.
    sender.writeDatagram(RslDatagrams::datagram(6, 1, 99, std::vector<std::uint16_t>(20, 1)),
        QHostAddress::LocalHost, port);
    ASSERT_TRUE(waitUntil([&] { return errors.count() == 1; }));
    EXPECT_EQ(errors.at(0).at(0).toInt(), 1);
    front.disconnect();
    EXPECT_FALSE(front.isConnected());
}

// LidarType 2: the SICK LMS connects to IPFront:FrontPort when acquisition
// starts, records "FrontLMS511_data.utc", reports its distances, and is told to
// stop on disconnect.
TEST(ROD4ScannerFrontVariants, SickLmsStartsStreamsAndStops)
{
    ensureEventLoopApplication();
    WorkingDirectory wd;
    // The server plays the scanner; the front connects to it as a client.
    QTcpServer scanner;
    ASSERT_TRUE(scanner.listen(QHostAddress::LocalHost, 0));
    wd.writeStationFile(stationFile(2, scanner.serverPort()));
    ROD4ScannerFront front;
    front.setSupervisionTimes(600000, 600000);
    ASSERT_TRUE(front.initialize());
    ASSERT_NE(front.sickSensor(), nullptr);
    front.setBeamWindow(280, 500, 0);
    ASSERT_TRUE(front.buildSyntheticBackground(5500, 1900));
    EXPECT_EQ(front.sickSensor()->background().size(), 510u);
    ASSERT_TRUE(front.startAcquisition());
    ASSERT_TRUE(waitUntil([&] { return scanner.hasPendingConnections(); }));
    QTcpSocket *client = scanner.nextPendingConnection();
    QByteArray received;
    // Bytes arrive in any chunking, so they are gathered until the configuration request shows up;
    // the start-of-stream command must already be among them by then.
    ASSERT_TRUE(waitUntil([&] {
        received += client->readAll();
        return received.contains("sRN LMPscancfg");
    }));
    EXPECT_TRUE(received.contains("\x02sEN LMDscandata 1\x03\n"));
    EXPECT_TRUE(QFileInfo::exists("FrontLMS511_data.utc"));

    QSignalSpy scanning(&front, &ROD4ScannerFront::Scanning);
    front.setState(9);
    // One scan telegram with a single DIST1 channel whose values show a face at 2600 mm.
    client->write(
        SickTelegrams::scanData({ { "DIST1", "3F800000", SickTelegrams::laneValues(2600) } }));
    ASSERT_TRUE(waitUntil([&] { return scanning.count() == 1; }));
    EXPECT_NEAR(front.currentDistance(), 2600, 1);
    // The recording file grows with each telegram received, so after one scan it is larger than
    // this bound.
    EXPECT_GT(QFileInfo("FrontLMS511_data.utc").size(), 571 * 2);

    // On disconnect the driver sends the stop command before closing, and the loop waits for it.
    front.disconnect();
    EXPECT_FALSE(front.isConnected());
    ASSERT_TRUE(waitUntil([&] {
        received += client->readAll();
        return received.contains("\x02sEN LMDscandata 0\x03");
    }));
}
