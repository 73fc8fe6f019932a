#include "PtyPeer.h"
#include "SerialStation.h"

#include "acquisition/DistanceSource.h"
#include "acquisition/ROD4Scanner.h"
#include "acquisition/ROD4ScannerFront.h"
#include "acquisition/serial/LightCurtainReader.h"
#include "acquisition/serial/OdsReader.h"
#include "engine/Gantrix.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// A side scanner that connects and starts without a device.
class ConnectingScanner : public ROD4Scanner
{
public:
    using ROD4Scanner::ROD4Scanner;
    bool initialize(bool) override { return true; }
    bool startAcquisition() override { return true; }
    // The distance this scanner tags its next frame with.
    int taggedDistance()
    {
        handleTelegram("", 0);
        return currentDistance();
    }
};

struct Lane {
    ConnectingScanner *left = nullptr;
    ConnectingScanner *right = nullptr;
    std::unique_ptr<Gantrix> engine;
};

// The station file of these lanes: the serial lines, and a front scanner of a
// type without a device, so that nothing goes on the network.
void writeStation(const SerialStation &station, const QByteArray &lines)
{
    station.write(lines, "[LidarType]\nFront=1\n");
}

Lane laneWithoutFrontScanner()
{
    Lane lane;
    Gantrix::Devices d;
    auto left = std::make_unique<ConnectingScanner>(true);
    auto right = std::make_unique<ConnectingScanner>(false);
    lane.left = left.get();
    lane.right = right.get();
    d.left = std::move(left);
    d.right = std::move(right);
    lane.engine = std::make_unique<Gantrix>(std::move(d));
    return lane;
}

// The thread of the lane's serial devices: sends what `send` sends every 10 ms
// until it is stopped, at the latest when the test ends, however it ends.
class DeviceThread
{
public:
    explicit DeviceThread(std::function<void()> send)
        : m_thread([this, send = std::move(send)] {
            while (!m_stop.load()) {
                send();
                ::usleep(10000);
            }
        })
    { }
    ~DeviceThread() { stop(); }
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

QByteArray curtainMessage(unsigned char fill)
{
    QByteArray m = QByteArray(1, 0x20) + QByteArray::fromHex("010c") + QByteArray(12, char(fill));
    return m + QByteArray(34 - m.size(), char(0x33));
}

TEST(SerialEngineHooks, WithoutTheFrontScannerTheOdsSensorGivesTheSidesTheirDistance)
{
    SerialStation station;
    PtyPeer ods;
    writeStation(station, "COM2=" + ods.path().toLocal8Bit() + "\n");
    Lane lane = laneWithoutFrontScanner();
    ASSERT_TRUE(lane.engine->InitSystem());
    EXPECT_TRUE(lane.engine->DistanceSensorOpened());
    EXPECT_FALSE(lane.engine->FrontConnected());
    ods.send("04321\r\n");
    EXPECT_TRUE(eventually([&] { return lane.left->taggedDistance() == 4321; }));
    EXPECT_EQ(lane.right->taggedDistance(), 4321);
    lane.engine->ShutdownSystem();
}

TEST(SerialEngineHooks, WithoutFrontScannerAndOdsSensorTheSystemDoesNotStart)
{
    SerialStation station;
    writeStation(station, "COM2=/dev/gantrix-no-ods\n");
    Lane lane = laneWithoutFrontScanner();
    EXPECT_FALSE(lane.engine->InitSystem());
    EXPECT_FALSE(lane.engine->DistanceSensorOpened());
}

TEST(SerialEngineHooks, LightCurtainStartFailuresAreNoticedButNotFatal)
{
    struct Case {
        bool line;
        QString info;
        QString text;
    };
    const Case cases[] = {
        { false, QStringLiteral("光幕串口无法打开！"),
            QStringLiteral(
                "光幕串口无法打开,请检查是否被占用，或未正确设置，\n部分功能将无法使用。") },
        { true, QStringLiteral("光幕无数据！"),
            QStringLiteral("光幕无数据,请检查是光幕参数设置正确是否正确，\n部分功能将无法使用。") },
    };
    for (const Case &c : cases) {
        SerialStation station;
        PtyPeer ods, curtain;
        writeStation(station,
            "COM2=" + ods.path().toLocal8Bit() + "\nCOM7="
                + (c.line ? curtain.path().toLocal8Bit() : QByteArray("/dev/gantrix-none")) + "\n");
        Lane lane = laneWithoutFrontScanner();
        lane.engine->SetLightCurtainEnabled(true);
        QSignalSpy processing(lane.engine.get(), &Gantrix::Processing);
        QSignalSpy notices(lane.engine.get(), &Gantrix::NoticeRequested);
        EXPECT_TRUE(lane.engine->InitSystem());
        ASSERT_EQ(processing.count(), 1);
        EXPECT_EQ(processing.at(0).at(0).toString(), c.info);
        ASSERT_EQ(notices.count(), 1);
        EXPECT_EQ(notices.at(0).at(0).toString(), QStringLiteral("提示"));
        EXPECT_EQ(notices.at(0).at(1).toString(), c.text);
        lane.engine->ShutdownSystem();
    }
}

TEST(SerialEngineHooks, APassageRecordsTheCurtainAndStopsItAfterwards)
{
    SerialStation station;
    PtyPeer ods, curtain;
    writeStation(station,
        "COM2=" + ods.path().toLocal8Bit() + "\nCOM7=" + curtain.path().toLocal8Bit() + "\n");
    std::atomic<int> fill { 0xFF };
    // The curtain and the distance sensor stream, as they do on a lane.
    DeviceThread device([&] {
        curtain.send(curtainMessage(quint8(fill.load())));
        ods.send("05000\r\n");
    });

    Lane lane = laneWithoutFrontScanner();
    lane.engine->SetBodyType(3);
    lane.engine->SetLightCurtainEnabled(true);
    QSignalSpy notices(lane.engine.get(), &Gantrix::NoticeRequested);
    ASSERT_TRUE(lane.engine->InitSystem());
    EXPECT_EQ(notices.count(), 0) << "the curtain answered its test run";
    // Take the start-up frames off the line before the passage.
    EXPECT_EQ(curtain.receiveCount(20 * (25 + 13 + 8)).size(), 20 * (25 + 13 + 8));
    curtain.clearReceived();

    lane.left->setState(6);
    lane.right->setState(6);
    ASSERT_TRUE(lane.engine->StartMeasure());
    // The empty lane that arms the vote, then the vehicle.
    lane.left->setPresence(false);
    lane.right->setPresence(false);
    for (int frame = 0; frame < 29; ++frame) {
        lane.engine->UpdatePresence(lane.left, 30);
        lane.engine->UpdatePresence(lane.right, 30);
    }
    lane.left->setPresence(true);
    ASSERT_TRUE(lane.engine->UpdatePresence(lane.left, 30));
    const QString prefix = lane.engine->RecordPrefix();
    ASSERT_TRUE(prefix.startsWith("Datas//3//R"));
    fill.store(0x0F);
    ::usleep(300000);
    lane.left->setPresence(false);
    // Frames without presence until the falling edge.
    for (int frame = 0; frame < 100 && lane.engine->PresentNow(); ++frame)
        lane.engine->UpdatePresence(frame % 2 ? lane.right : lane.left, 30);
    ASSERT_FALSE(lane.engine->PresentNow());
    // The side records hold no frame here: whatever the pipeline makes of them,
    // it stops the curtain first.
    lane.engine->ProcessPassage();
    device.stop();
    EXPECT_EQ(curtain.receiveCount(30), QByteArray(30, 0x04));

    QFile pin(QString(prefix).replace("//", "/") + "Pin.rec");
    ASSERT_TRUE(pin.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = pin.readAll().trimmed().split('\n');
    ASSERT_GE(lines.size(), 5);
    for (const QByteArray &line : lines)
        EXPECT_TRUE(line.endsWith(QByteArray("00001111").repeated(12))
            || line.endsWith(QByteArray(96, '1')))
            << line.constData();
    EXPECT_TRUE(lines.last().endsWith(QByteArray("00001111").repeated(12)));
    lane.engine->ShutdownSystem();
}

// The curtain's line hangs up in the middle of a passage: the passage ends at
// once as cut by the light curtain, its records stay, and once the curtain is
// plugged in again (on another line) the next vehicle starts a passage.
TEST(SerialEngineHooks, ACurtainLostInAPassageCutsItAndTheNextOneStarts)
{
    SerialStation station;
    PtyPeer ods;
    auto curtain = std::make_unique<PtyPeer>();
    const auto mapLines = [&] {
        writeStation(station,
            "COM2=" + ods.path().toLocal8Bit() + "\nCOM7=" + curtain->path().toLocal8Bit() + "\n");
    };
    mapLines();
    std::mutex lineMutex;
    DeviceThread device([&] {
        {
            std::lock_guard lock(lineMutex);
            curtain->send(curtainMessage(0xFF));
        }
        ods.send("05000\r\n");
    });

    Lane lane = laneWithoutFrontScanner();
    lane.engine->SetBodyType(3);
    lane.engine->SetLightCurtainEnabled(true);
    lane.engine->SetSupervisionTimes(400, 300);
    QSignalSpy lost(lane.engine.get(), &Gantrix::DeviceLost);
    QSignalSpy restored(lane.engine.get(), &Gantrix::DeviceRestored);
    QSignalSpy cut(lane.engine.get(), &Gantrix::DeviceLostInPassage);
    ASSERT_TRUE(lane.engine->InitSystem());
    lane.left->setState(6);
    lane.right->setState(6);
    const auto vehicleEnters = [&] {
        lane.engine->StartMeasure();
        lane.left->setPresence(false);
        lane.right->setPresence(false);
        for (int frame = 0; frame < 60; ++frame) {
            lane.engine->UpdatePresence(lane.left, 30);
            lane.engine->UpdatePresence(lane.right, 30);
        }
        lane.left->setPresence(true);
        return lane.engine->UpdatePresence(lane.left, 30);
    };
    ASSERT_TRUE(vehicleEnters());
    const QString prefix = QString(lane.engine->RecordPrefix()).replace("//", "/");

    {
        std::lock_guard lock(lineMutex);
        curtain->hangUp();
    }
    ASSERT_TRUE(eventually([&] { return cut.count() == 1; }));
    EXPECT_EQ(cut.at(0).at(0).toInt(), int(DeviceSupervisor::LightCurtain));
    ASSERT_EQ(lost.count(), 1);
    EXPECT_EQ(lost.at(0).at(0).toInt(), int(DeviceSupervisor::LightCurtain));
    EXPECT_FALSE(lane.engine->PresentNow());
    EXPECT_TRUE(QFile::exists(prefix + "Pin.rec")) << "the records are kept";
    EXPECT_FALSE(vehicleEnters()) << "no passage while the curtain is lost";
    // A category measured without the curtain is not held up by it.
    lane.engine->SetLightCurtainEnabled(false);
    EXPECT_TRUE(vehicleEnters()) << "the curtain is not needed for this vehicle";
    lane.left->setPresence(false);
    for (int frame = 0; frame < 100 && lane.engine->PresentNow(); ++frame)
        lane.engine->UpdatePresence(frame % 2 ? lane.right : lane.left, 30);
    ASSERT_FALSE(lane.engine->PresentNow());
    // As the scanner thread that voted the end does: the passage is measured
    // before the station arms again.
    lane.engine->ProcessPassage();
    lane.engine->SetLightCurtainEnabled(true);

    {
        std::lock_guard lock(lineMutex);
        curtain = std::make_unique<PtyPeer>();
    }
    mapLines();
    ASSERT_TRUE(eventually([&] { return restored.count() == 1; }));
    EXPECT_EQ(restored.at(0).at(0).toInt(), int(DeviceSupervisor::LightCurtain));
    EXPECT_TRUE(vehicleEnters()) << "the next vehicle is measured";
    EXPECT_NE(QString(lane.engine->RecordPrefix()).replace("//", "/"), prefix);
    EXPECT_EQ(lost.count(), 1);
    device.stop();
    lane.engine->ShutdownSystem();
}

} // namespace
