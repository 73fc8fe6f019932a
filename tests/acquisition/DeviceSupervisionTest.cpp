#include "ScannerPeer.h"
#include "engine/WorkingDirectory.h"

#include "acquisition/ROD4Scanner.h"
#include "acquisition/ROD4ScannerFront.h"
#include "acquisition/SyntheticBackground.h"
#include "engine/DeviceSupervisor.h"
#include "engine/Gantrix.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>

namespace supervisiontest {

using namespace std::chrono_literals;

template <typename Predicate>
bool supervisedWithin(Predicate done, std::chrono::milliseconds limit = 30s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

int entriesOf(const char *folder)
{
    return int(QDir(QString::fromLatin1(folder))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

// How many times the station has started the peer's stream so far.
int streamStarts(const ScannerPeer &peer)
{
    return int(peer.commands().count(QStringLiteral("M+")));
}

// A lane of three fake scanners on the loopback that stream frames at about
// 40 Hz to whoever is connected: the empty lane, or a vehicle side 2 m into
// the lane while `vehicle` is set.
class StreamingLane
{
public:
    StreamingLane()
        : right("127.0.0.2", left.port())
    {
        m_leftEmpty = SyntheticBackground::compute(6000, 4500, 265, 235, 0);
        m_rightEmpty = m_leftEmpty;
        m_side = SyntheticBackground::compute(2500, 4500, 265, 235, 0);
        m_frontEmpty = SyntheticBackground::compute(60000, 1900, 280, 235, 0);
    }
    ~StreamingLane() { stop(); }

    QByteArray stationFile() const
    {
        return "[TCP]\nIPLeft=127.0.0.1\nIPRight=127.0.0.2\nPort=" + QByteArray::number(left.port())
            + "\nIPFront=127.0.0.1\nFrontPort=" + QByteArray::number(front.port())
            + "\n[Connection]\nProtocol=ASCII_POLAR\n[Calibration]\nHaveBK=1\nHeightLeft=4500\n"
              "HeightRight=4500\nLeftX=6000\nLeftY=4500\nRightX=6000\nRightY=4500\n"
              "FrontStart=280\nFrontEnd=515\nFrontX=60000\nFrontY=1900\nHeightFront=1900\n"
              "Front2Start=20000\n[LED]\nLimitVelocity=100000\n";
    }

    void start()
    {
        m_thread = std::thread([this] {
            int scan = 0;
            while (!m_stop) {
                ++scan;
                const bool vehicle = this->vehicle.load();
                left.send(ScannerPeer::polar(scan, vehicle ? m_side : m_leftEmpty));
                right.send(ScannerPeer::polar(scan, vehicle ? m_side : m_rightEmpty));
                front.send(ScannerPeer::polar(scan, m_frontEmpty));
                std::this_thread::sleep_for(25ms);
            }
        });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    ScannerPeer left { "127.0.0.1" };
    ScannerPeer right;
    ScannerPeer front { "127.0.0.1" };
    std::atomic<bool> vehicle { false };

private:
    std::vector<int> m_leftEmpty, m_rightEmpty, m_side, m_frontEmpty;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// What the engine told about its devices.
struct EngineLog {
    std::atomic<int> lost[DeviceSupervisor::DeviceCount] {};
    std::atomic<int> restored[DeviceSupervisor::DeviceCount] {};
    std::atomic<int> cut[DeviceSupervisor::DeviceCount] {};
    std::atomic<int> completed { 0 };
    std::atomic<int> failed { 0 };
    std::atomic<int> noVehicle { 0 };
    std::atomic<int> vehicleIn { 0 };

    explicit EngineLog(Gantrix &engine)
    {
        QObject::connect(
            &engine, &Gantrix::DeviceLost, &engine,
            [this](int device, const QString &) { ++lost[device]; }, Qt::DirectConnection);
        QObject::connect(
            &engine, &Gantrix::DeviceRestored, &engine, [this](int device) { ++restored[device]; },
            Qt::DirectConnection);
        QObject::connect(
            &engine, &Gantrix::DeviceLostInPassage, &engine, [this](int device) { ++cut[device]; },
            Qt::DirectConnection);
        QObject::connect(
            &engine, &Gantrix::ScanComplete, &engine,
            [this](int, int, int, int, int, int, int, const std::string &) { ++completed; },
            Qt::DirectConnection);
        QObject::connect(
            &engine, &Gantrix::FileReadFailed, &engine, [this] { ++failed; }, Qt::DirectConnection);
        QObject::connect(
            &engine, &Gantrix::VehicleSpeedIsOverSpeed, &engine, [this] { ++failed; },
            Qt::DirectConnection);
        QObject::connect(
            &engine, &Gantrix::NoVehicle, &engine, [this] { ++noVehicle; }, Qt::DirectConnection);
        QObject::connect(
            &engine, &Gantrix::VehicleIn, &engine, [this] { ++vehicleIn; }, Qt::DirectConnection);
    }
};

struct DropCase {
    const char *name;
    int device;
};

class DeviceDrops : public ::testing::TestWithParam<DropCase>
{
};

} // namespace supervisiontest

using namespace supervisiontest;

// One device is dropped by its peer in each phase of the station's work: during
// its start-up commands, idle with the background ready, armed, and in the
// middle of a passage. Each time the engine names the device once, reconnects
// it by itself with its start-up commands replayed, and goes on in the state it
// was in: the background stays, an armed station stays armed. The cut passage
// ends as a failure of its own with its records kept, and the next vehicle is
// measured.
TEST_P(DeviceDrops, TheStationNamesTheDeviceReconnectsAndKeepsItsState)
{
    const DropCase c = GetParam();
    WorkingDirectory wd;
    StreamingLane lane;
    ASSERT_TRUE(lane.right.isListening()) << "127.0.0.2 must be a loopback address";
    wd.writeStationFile(lane.stationFile());
    ASSERT_TRUE(QDir().mkpath("Datas/1"));
    ScannerPeer &peer = c.device == DeviceSupervisor::FrontScanner ? lane.front : lane.left;

    Gantrix engine;
    engine.SetBodyType(1);
    engine.SetImageFolder(wd.filePath("images"));
    engine.SetSupervisionTimes(400, 300);
    EngineLog log(engine);
    auto dropAndRejoin = [&](const char *phase) {
        const int starts = streamStarts(peer);
        const int lostBefore = log.lost[c.device];
        peer.closeClient();
        EXPECT_TRUE(supervisedWithin([&] { return log.lost[c.device] == lostBefore + 1; }))
            << phase;
        EXPECT_TRUE(engine.Supervisor().isLost(c.device)) << phase;
        EXPECT_TRUE(supervisedWithin([&] { return log.restored[c.device] == lostBefore + 1; }))
            << phase;
        // The peer takes the commands on a thread of its own.
        EXPECT_TRUE(supervisedWithin([&] { return streamStarts(peer) > starts; }, 10s))
            << phase << ": start-up commands replayed";
        EXPECT_FALSE(engine.Supervisor().anyLost()) << phase;
        EXPECT_EQ(log.lost[c.device], lostBefore + 1) << phase << ": told once per fault";
    };

    lane.start();
    ASSERT_TRUE(engine.InitSystem());
    // During the start-up commands.
    ASSERT_TRUE(peer.waitForCommand("DS 2"));
    dropAndRejoin("start-up");
    EXPECT_EQ(engine.Status(), 3);

    // Idle, background ready.
    ASSERT_TRUE(engine.BuildSyntheticBackground());
    ASSERT_EQ(engine.Status(), 6);
    const std::vector<int> background = engine.LeftScanner()->geometry().background;
    dropAndRejoin("idle");
    EXPECT_EQ(engine.Status(), 6);
    EXPECT_EQ(engine.LeftScanner()->geometry().background, background);

    // Armed.
    ASSERT_TRUE(engine.StartMeasure());
    dropAndRejoin("armed");
    EXPECT_EQ(engine.Status(), 9) << "an armed station stays armed";
    EXPECT_EQ(engine.FrontScanner()->state(), 9);

    // In the middle of a passage. After a loss a passage starts only on a lane
    // seen empty for a whole presence window, and an armed station takes a
    // vehicle only after the lane was seen empty for one more window: give both
    // windows time on a loaded machine.
    std::this_thread::sleep_for(4000ms);
    lane.vehicle = true;
    ASSERT_TRUE(supervisedWithin([&] { return log.vehicleIn == 1; }));
    const QString prefix = engine.RecordPrefix();
    std::this_thread::sleep_for(200ms);
    dropAndRejoin("mid-passage");
    EXPECT_EQ(log.cut[c.device], 1);
    EXPECT_EQ(log.completed + log.failed + log.noVehicle, 0) << "nothing of the cut passage is measured";
    for (const char *suffix : { "0.rec", "1.rec", "F.rec" })
        EXPECT_TRUE(QFileInfo::exists(prefix + suffix)) << suffix << ": records are kept";

    // Armed again while the vehicle is still in the lane: no part of it is
    // taken for a passage.
    ASSERT_TRUE(engine.StartMeasure());
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(log.vehicleIn, 1);

    // The next vehicle, once the lane was seen empty again.
    lane.vehicle = false;
    std::this_thread::sleep_for(4000ms);
    lane.vehicle = true;
    ASSERT_TRUE(supervisedWithin([&] { return log.vehicleIn == 2; }));
    std::this_thread::sleep_for(300ms);
    lane.vehicle = false;
    // The lane's stand-in vehicle does not move past the front scanner, so its
    // passage ends as a passage without a vehicle length; what matters is that it
    // is processed whole and not cut.
    EXPECT_TRUE(supervisedWithin(
        [&] { return log.completed + log.failed + log.noVehicle > 0; }, 60s));
    EXPECT_EQ(log.completed + log.noVehicle, 1);
    EXPECT_NE(engine.RecordPrefix(), prefix);
    int cuts = 0;
    for (const auto &n : log.cut)
        cuts += n;
    EXPECT_EQ(cuts, 1);

    lane.stop();
    EXPECT_TRUE(engine.ShutdownSystem());
}

INSTANTIATE_TEST_SUITE_P(SideAndFront, DeviceDrops,
    ::testing::Values(DropCase { "left", DeviceSupervisor::LeftScanner },
        DropCase { "front", DeviceSupervisor::FrontScanner }),
    [](const auto &info) { return std::string(info.param.name); });

namespace supervisiontest {

// A scanner peer that misbehaves on every connection: it says nothing, or
// sends bytes that are no telegram.
enum class Misbehaviour { Silent, Garbage };

struct BadPeerCase {
    const char *name;
    Misbehaviour kind;
};

class BadPeers : public ::testing::TestWithParam<BadPeerCase>
{
};

} // namespace supervisiontest

using namespace supervisiontest;

// A scanner that accepts the connection and takes the start-up commands but
// never streams, or streams garbage: it is lost once (one message, however
// often it is tried again), retried with the start-up commands, and the
// driver's thread stays responsive to a shutdown.
TEST_P(BadPeers, IsLostOnceAndTriedAgain)
{
    const BadPeerCase c = GetParam();
    WorkingDirectory wd;
    ScannerPeer peer("127.0.0.1");
    wd.writeStationFile("[TCP]\nIPLeft=127.0.0.1\nPort=" + QByteArray::number(peer.port())
        + "\n[Connection]\nProtocol=ASCII_POLAR\n");
    ROD4Scanner scanner(true);
    scanner.setSupervisionTimes(300, 100);
    std::atomic<int> lost { 0 };
    std::atomic<int> restored { 0 };
    QString reason;
    std::mutex reasonLock;
    QObject::connect(
        &scanner, &ROD4Scanner::LinkLost, &scanner,
        [&](const QString &why) {
            std::lock_guard lock(reasonLock);
            reason = why;
            ++lost;
        },
        Qt::DirectConnection);
    QObject::connect(
        &scanner, &ROD4Scanner::LinkRestored, &scanner, [&] { ++restored; }, Qt::DirectConnection);

    std::atomic<bool> stop { false };
    std::thread garbage([&] {
        std::mt19937 random(7);
        while (!stop && c.kind == Misbehaviour::Garbage) {
            QByteArray bytes(2000, '\0');
            for (char &b : bytes) {
                b = char(random() % 256);
                if (b == '\x02')
                    b = 'x'; // no telegram ever starts
            }
            peer.send(bytes + "\x02short\x03");
            std::this_thread::sleep_for(10ms);
        }
    });

    ASSERT_TRUE(scanner.initialize(true));
    ASSERT_TRUE(scanner.startAcquisition());
    EXPECT_TRUE(supervisedWithin([&] { return streamStarts(peer) >= 2; }, 60s)) << "tried again";
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(restored, 0);
    EXPECT_TRUE(scanner.isLinkLost());
    {
        std::lock_guard lock(reasonLock);
        EXPECT_EQ(reason, "no frames");
    }
    const auto started = std::chrono::steady_clock::now();
    scanner.disconnect();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    stop = true;
    garbage.join();
}

INSTANTIATE_TEST_SUITE_P(Misbehaving, BadPeers,
    ::testing::Values(BadPeerCase { "silent", Misbehaviour::Silent },
        BadPeerCase { "garbage", Misbehaviour::Garbage }),
    [](const auto &info) { return std::string(info.param.name); });

// A scanner that comes back and drops again, 50 times: each drop is one
// reconnection of the same driver thread on a fresh socket, so the process's
// threads and open descriptors stay where they were.
TEST(DeviceSupervision, FiftyDropsLeaveThreadsAndDescriptorsBounded)
{
    WorkingDirectory wd;
    // Accepts the station and closes the connection as soon as it has spoken.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
    std::atomic<int> accepted { 0 };
    std::atomic<bool> stop { false };
    std::thread flapping([&] {
        while (!stop) {
            pollfd p { listener, POLLIN, 0 };
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int client = ::accept(listener, nullptr, nullptr);
            if (client < 0)
                continue;
            char buffer[64];
            pollfd q { client, POLLIN, 0 };
            if (::poll(&q, 1, 2000) > 0)
                (void)::recv(client, buffer, sizeof buffer, 0);
            ::close(client);
            ++accepted;
        }
    });
    wd.writeStationFile("[TCP]\nIPLeft=127.0.0.1\nPort=" + QByteArray::number(ntohs(a.sin_port))
        + "\n[Connection]\nProtocol=ASCII_POLAR\n");

    ROD4Scanner scanner(true);
    scanner.setSupervisionTimes(300, 20);
    std::atomic<int> lost { 0 };
    QObject::connect(
        &scanner, &ROD4Scanner::LinkLost, &scanner, [&](const QString &) { ++lost; },
        Qt::DirectConnection);
    ASSERT_TRUE(scanner.initialize(true));
    ASSERT_TRUE(scanner.startAcquisition());
    ASSERT_TRUE(supervisedWithin([&] { return accepted >= 3; }, 60s));
    const int threads = entriesOf("/proc/self/task");
    const int descriptors = entriesOf("/proc/self/fd");
    ASSERT_TRUE(supervisedWithin([&] { return accepted >= 53; }, 120s)) << accepted;
    EXPECT_LE(entriesOf("/proc/self/task"), threads);
    EXPECT_LE(entriesOf("/proc/self/fd"), descriptors + 1) << "one socket at most";
    EXPECT_EQ(lost, 1) << "one fault, however often it is tried again";
    scanner.disconnect();
    stop = true;
    flapping.join();
    ::close(listener);
}
