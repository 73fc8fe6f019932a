#include "EventLoopApplication.h"
#include "RslDatagrams.h"
#include "SickTelegrams.h"
#include "engine/WorkingDirectory.h"

#include "acquisition/ROD4ScannerFront.h"
#include "acquisition/RSL430Socket.h"

#include <QHostAddress>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace frontlinktest {

template <typename Predicate> bool frontWaitUntil(Predicate done, int ms = 20000)
{
    for (int round = 0; round < ms / 10 && !done(); ++round)
        QTest::qWait(10);
    return done();
}

// The empty lane of FrontX 5500 / FrontY 1900 as an RSL 430 sees it.
std::vector<std::uint16_t> emptyRslLane()
{
    std::vector<std::uint16_t> values(901);
    for (int i = 0; i < 901; ++i) {
        const double a = i * 0.1 * std::numbers::pi / 180.0;
        const double lane = std::min(
            std::cos(a) > 1e-9 ? 1900 / std::cos(a) : 1e9, i > 0 ? 5500 / std::sin(a) : 1e9);
        values[size_t(i)] = std::uint16_t(std::min(lane, 65535.0));
    }
    return values;
}

// A SICK LMS (LidarType 2) or RSL 430 (3) front scanner on the loopback that
// streams the empty lane every 25 ms: the SICK to the station connected and
// subscribed to its scan data, the RSL 430 as datagrams to the station's port.
class FrontPeer
{
public:
    explicit FrontPeer(int lidarType)
        : m_sick(lidarType == ROD4ScannerFront::LidarSick)
    {
        if (m_sick) {
            m_server.listen(QHostAddress::LocalHost, 0);
            m_port = m_server.serverPort();
            QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
        } else {
            QUdpSocket probe;
            probe.bind(QHostAddress::LocalHost, 0);
            m_port = probe.localPort();
        }
        QObject::connect(&m_clock, &QTimer::timeout, [this] { sendScan(); });
        m_clock.start(25);
    }

    int port() const { return m_port; }
    // Keeps its link but sends nothing while quiet.
    void setQuiet(bool quiet) { m_quiet = quiet; }
    // Drops the station's connection and, while refusing, takes no new one.
    void cutLink(bool refuse)
    {
        if (m_client)
            m_client->abort();
        if (refuse)
            m_server.close();
    }
    void acceptAgain() { m_server.listen(QHostAddress::LocalHost, quint16(m_port)); }
    int subscriptions() const { return int(m_received.count("\x02sEN LMDscandata 1\x03")); }
    int accessRequests() const { return int(m_received.count("\x02sMN SetAccessMode 03 ")); }
    int connections() const { return m_connections; }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++m_connections;
            m_client = socket;
            m_subscribed = false;
            m_current.clear();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                const QByteArray bytes = socket->readAll();
                m_received += bytes;
                if (socket != m_client)
                    return;
                m_current += bytes;
                m_subscribed = m_current.contains("\x02sEN LMDscandata 1\x03");
            });
        }
    }

    void sendScan()
    {
        if (m_quiet)
            return;
        ++m_scan;
        if (!m_sick) {
            static const std::vector<std::uint16_t> lane = emptyRslLane();
            m_udp.writeDatagram(
                RslDatagrams::fragment0(m_scan, lane), QHostAddress::LocalHost, quint16(m_port));
            m_udp.writeDatagram(
                RslDatagrams::fragment1(m_scan, lane), QHostAddress::LocalHost, quint16(m_port));
            return;
        }
        if (m_client && m_subscribed && m_client->state() == QAbstractSocket::ConnectedState) {
            static const QByteArray scan = SickTelegrams::scanData(
                { { "DIST1", "3F800000", SickTelegrams::laneValues(0) } });
            m_client->write(scan);
        }
    }

    bool m_sick;
    int m_port = 0;
    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QUdpSocket m_udp;
    QTimer m_clock;
    QByteArray m_received;
    QByteArray m_current;
    bool m_subscribed = false;
    bool m_quiet = false;
    int m_connections = 0;
    std::uint32_t m_scan = 0;
};

enum class Fault {
    LinkCut, // the scanner closes the connection and takes the next one
    RefusedForAWhile, // it closes it and refuses connections for three retries
    Quiet, // the link stays up but no scan comes
    SocketClosed, // the station's own socket is closed under the driver
};

struct FrontFaultCase {
    const char *name;
    int lidarType;
    Fault fault;
    const char *reason;
};

class FrontLinkFaults : public ::testing::TestWithParam<FrontFaultCase>
{
};

} // namespace frontlinktest

using namespace frontlinktest;

// The SICK LMS and RSL 430 front scanners are watched like the ROD4: the loss
// is told once with its reason, the link is tried again every retry period (the
// SICK reconnects and replays its start-up telegrams), and when scans flow
// again the driver says so and goes on in the state it was in.
TEST_P(FrontLinkFaults, IsToldOnceAndComesBackInItsState)
{
    const FrontFaultCase c = GetParam();
    ensureEventLoopApplication();
    WorkingDirectory wd;
    FrontPeer peer(c.lidarType);
    ASSERT_NE(peer.port(), 0);
    wd.writeStationFile("[LidarType]\nFront=" + QByteArray::number(c.lidarType)
        + "\n[TCP]\nIPFront=127.0.0.1\nFrontPort=" + QByteArray::number(peer.port())
        + "\n[Calibration]\nHeightFront=1900\n");
    ROD4ScannerFront front;
    front.setSupervisionTimes(400, 300);
    ASSERT_TRUE(front.initialize());
    front.setBeamWindow(280, 500, 0);
    ASSERT_TRUE(front.buildSyntheticBackground(5500, 1900));
    front.setIdleDistance(21000);
    ASSERT_TRUE(front.startAcquisition());
    front.setState(9);

    QSignalSpy lost(&front, &ROD4ScannerFront::LinkLost);
    QSignalSpy restored(&front, &ROD4ScannerFront::LinkRestored);
    QSignalSpy scanning(&front, &ROD4ScannerFront::Scanning);
    ASSERT_TRUE(frontWaitUntil([&] { return scanning.count() > 5; })) << "the scanner streams";
    QTest::qWait(600);
    EXPECT_EQ(lost.count(), 0) << "a streaming scanner is not lost";

    switch (c.fault) {
    case Fault::LinkCut:
    case Fault::RefusedForAWhile:
        peer.cutLink(c.fault == Fault::RefusedForAWhile);
        break;
    case Fault::Quiet:
        peer.setQuiet(true);
        break;
    case Fault::SocketClosed:
        front.rslSocket()->closeSocket();
        break;
    }
    ASSERT_TRUE(frontWaitUntil([&] { return lost.count() == 1; }));
    EXPECT_EQ(lost.at(0).at(0).toString(), QString::fromLatin1(c.reason));
    EXPECT_TRUE(front.isLinkLost());
    if (c.fault == Fault::RefusedForAWhile) {
        const int before = peer.connections();
        QTest::qWait(3 * 300 + 200);
        EXPECT_EQ(peer.connections(), before) << "refused";
        peer.acceptAgain();
    }
    if (c.fault == Fault::Quiet) {
        QTest::qWait(3 * 300);
        peer.setQuiet(false);
    }

    ASSERT_TRUE(frontWaitUntil([&] { return restored.count() == 1; }));
    EXPECT_FALSE(front.isLinkLost());
    EXPECT_EQ(lost.count(), 1) << "one fault, told once, however many retries";
    EXPECT_EQ(front.state(), 9) << "a measuring front scanner goes on measuring";
    const int scans = scanning.count();
    ASSERT_TRUE(frontWaitUntil([&] { return scanning.count() > scans + 5; }));
    if (c.lidarType == ROD4ScannerFront::LidarSick) {
        EXPECT_GE(peer.subscriptions(), 2) << "start-up telegrams replayed";
        EXPECT_EQ(peer.accessRequests(), peer.subscriptions());
    }
    QTest::qWait(600);
    EXPECT_EQ(lost.count(), 1);

    front.disconnect();
    QTest::qWait(600);
    EXPECT_EQ(lost.count(), 1) << "a scanner disconnected on purpose is not lost";
}

INSTANTIATE_TEST_SUITE_P(SickAndRsl430, FrontLinkFaults,
    ::testing::Values(FrontFaultCase { "sick_link_cut", ROD4ScannerFront::LidarSick, Fault::LinkCut,
                          "connection closed" },
        FrontFaultCase { "sick_refused_for_a_while", ROD4ScannerFront::LidarSick,
            Fault::RefusedForAWhile, "connection closed" },
        FrontFaultCase { "sick_quiet", ROD4ScannerFront::LidarSick, Fault::Quiet, "no frames" },
        FrontFaultCase { "rsl_quiet", ROD4ScannerFront::LidarRsl430, Fault::Quiet, "no frames" },
        FrontFaultCase {
            "rsl_socket_closed", ROD4ScannerFront::LidarRsl430, Fault::SocketClosed, "no frames" }),
    [](const auto &info) { return std::string(info.param.name); });

// A SICK LMS that is not there when acquisition starts: the refused connection
// is the loss, retried until the scanner answers.
TEST(FrontLinkSupervision, SickAbsentAtStartIsLostAsRefusedUntilItAnswers)
{
    ensureEventLoopApplication();
    WorkingDirectory wd;
    FrontPeer peer(ROD4ScannerFront::LidarSick);
    peer.cutLink(true);
    wd.writeStationFile("[LidarType]\nFront=2\n[TCP]\nIPFront=127.0.0.1\nFrontPort="
        + QByteArray::number(peer.port()) + "\n[Calibration]\nHeightFront=1900\n");
    ROD4ScannerFront front;
    front.setSupervisionTimes(400, 300);
    ASSERT_TRUE(front.initialize());
    front.setBeamWindow(280, 500, 0);
    ASSERT_TRUE(front.buildSyntheticBackground(5500, 1900));
    QSignalSpy lost(&front, &ROD4ScannerFront::LinkLost);
    QSignalSpy restored(&front, &ROD4ScannerFront::LinkRestored);
    ASSERT_TRUE(front.startAcquisition());
    ASSERT_TRUE(frontWaitUntil([&] { return lost.count() == 1; }));
    EXPECT_EQ(lost.at(0).at(0).toString(), QStringLiteral("connection refused"));
    QTest::qWait(1000);
    peer.acceptAgain();
    ASSERT_TRUE(frontWaitUntil([&] { return restored.count() == 1; }));
    EXPECT_EQ(lost.count(), 1);
    front.disconnect();
}
