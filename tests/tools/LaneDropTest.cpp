#include "support/LanePorts.h"
#include "support/TestData.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>

namespace lanedroptest {

const QString Cli = QStringLiteral(GANTRIX_BINARY_DIR "/tools/gantrix-cli");

QJsonObject readDropJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// A lane of the sample geometry on free loopback ports, with its simulator and
// the headless station.
class DroppedLane : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString sample = TestData::path(QStringLiteral("passages/car_sedan"));
        const QJsonObject expected = readDropJson(sample + "/expected.json");
        ASSERT_FALSE(expected.isEmpty()) << "the sample passage is missing";
        record = sample + "/" + expected["record"].toString();
        ASSERT_TRUE(freeLanePorts(sidePort, frontPort));
        QFile station(work.filePath("VUD4odorOreruv.ini"));
        ASSERT_TRUE(station.open(QIODevice::WriteOnly));
        station.write(
            "[TCP]\nIPLeft=127.0.0.1\nIPRight=127.0.0.2\nPort=" + QByteArray::number(sidePort)
            + "\nIPFront=127.0.0.1\nFrontPort=" + QByteArray::number(frontPort)
            + "\n[Connection]\nType=TCP\nProtocol=ASCII_POLAR\n[Calibration]\n" + LaneGeometry
            + "[LED]\nLimitVelocity=100000\n");
    }

    void TearDown() override
    {
        for (QProcess *p : { &sim, &live }) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
    }

    void startSim(const QStringList &extra = {})
    {
        sim.start(Cli,
            QStringList {
                "sim", record, "--workdir", work.path(), "--empty-frames", "40", "--loop" }
                + extra);
        sim.setReadChannel(QProcess::StandardOutput);
        while (!sim.canReadLine() && sim.waitForReadyRead(30000)) { }
        ASSERT_TRUE(sim.canReadLine()) << sim.readAllStandardError().data();
        ASSERT_TRUE(sim.readLine().contains("listening"));
    }

    void startLive()
    {
        live.start(Cli,
            { "live", "--workdir", work.path(), "--background", "synthetic", "--body-type", "1",
                "--passages", "2", "--timeout", "150" });
        ASSERT_TRUE(live.waitForStarted(30000));
    }

    // The two passages `live` reported, after it ended with 0. A vehicle that
    // went by unmeasured meanwhile (while the device was lost, or in the lane
    // when the station armed again) has its not_measured line and no passage.
    QList<QJsonObject> passages()
    {
        EXPECT_TRUE(live.waitForFinished(170000));
        const QByteArray err = live.readAllStandardError();
        EXPECT_EQ(live.exitCode(), 0) << err.data();
        stderrText = QString::fromUtf8(err);
        QList<QJsonObject> lines;
        int notMeasured = 0;
        for (const QByteArray &line : live.readAllStandardOutput().trimmed().split('\n')) {
            const QJsonObject result = QJsonDocument::fromJson(line).object();
            if (result["result"].toString() != "not_measured") {
                lines << result;
                continue;
            }
            ++notMeasured;
            EXPECT_TRUE(QStringList({ "device_lost", "in_lane_when_armed", "busy", "not_armed" })
                            .contains(result["reason"].toString()))
                << line.data();
        }
        EXPECT_EQ(stderrText.count(QStringLiteral("gantrix-cli live: 车辆未测量")), notMeasured)
            << err.data();
        return lines;
    }

    // A measured passage equals the offline measurement of its records.
    void expectOfflineMeasurement(const QJsonObject &result)
    {
        const QString prefix = result["recordprefix"].toString();
        QProcess measure;
        measure.start(Cli,
            { "measure", work.filePath(prefix + "0.rec"), "--no-wait", "--workdir", work.path(),
                "--body-type", "1" });
        ASSERT_TRUE(measure.waitForFinished(60000));
        const QJsonObject offline
            = QJsonDocument::fromJson(measure.readAllStandardOutput()).object();
        ASSERT_EQ(offline["result"].toString(), "ok");
        for (const char *key : { "length", "width", "height", "leftfender", "rightfender" })
            EXPECT_EQ(result[key].toInt(), offline[key].toInt()) << key;
    }

    // The cut passage: the failure names the device, nothing is measured, and
    // its records stay.
    void expectDeviceLost(const QJsonObject &result, const QStringList &devices)
    {
        EXPECT_EQ(result["result"].toString(), "device_lost");
        EXPECT_TRUE(devices.contains(result["device"].toString()))
            << result["device"].toString().toStdString();
        EXPECT_EQ(result["length"].toInt(), 0);
        EXPECT_EQ(result["width"].toInt(), 0);
        const QString prefix = result["recordprefix"].toString();
        ASSERT_FALSE(prefix.isEmpty());
        EXPECT_TRUE(QFile::exists(work.filePath(prefix + "0.rec")));
        EXPECT_TRUE(QFile::exists(work.filePath(prefix + "1.rec")));
    }

    bool passageRecording() const
    {
        QDirIterator it(
            work.filePath("Datas"), { "*0.rec" }, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext();
    }

    QTemporaryDir work;
    QString record;
    int sidePort = 0;
    int frontPort = 0;
    QProcess sim;
    QProcess live;
    QString stderrText;
};

} // namespace lanedroptest

using lanedroptest::DroppedLane;

// The simulator drops the left scanner in the middle of the passage and brings
// it back 40 frames later: the station reports the cut passage as device_lost
// naming the left scanner, reconnects by itself and measures the next one.
TEST_F(DroppedLane, SimulatorDropScheduleCutsThePassageAndTheStationRecovers)
{
    ASSERT_TRUE(QDir(work.path()).mkpath("Datas/1"));
    startSim({ "--drop", "left:90:40" });
    startLive();
    const QList<QJsonObject> lines = passages();
    ASSERT_EQ(lines.size(), 2) << stderrText.toStdString();
    expectDeviceLost(lines[0], { "left" });
    EXPECT_EQ(lines[1]["result"].toString(), "ok") << stderrText.toStdString();
    expectOfflineMeasurement(lines[1]);
    EXPECT_TRUE(stderrText.contains(QStringLiteral("左侧雷达连接中断，正在重新连接…")))
        << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains(QStringLiteral("左侧雷达已重新连接")));
    EXPECT_EQ(stderrText.count(QStringLiteral("gantrix-cli live: 左侧雷达连接中断")), 1)
        << "once per fault";
}

// The whole lane is killed while a vehicle passes and started again 3 s later
// on the same addresses.
TEST_F(DroppedLane, KilledLaneMidPassageIsAFailureAndTheNextVehicleIsMeasured)
{
    ASSERT_TRUE(QDir(work.path()).mkpath("Datas/1"));
    startSim();
    startLive();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!passageRecording() && std::chrono::steady_clock::now() < limit)
        QThread::msleep(20);
    ASSERT_TRUE(passageRecording()) << live.readAllStandardError().data();
    QThread::msleep(1000);
    sim.kill();
    ASSERT_TRUE(sim.waitForFinished(10000));
    QThread::msleep(3000);
    startSim();
    const QList<QJsonObject> lines = passages();
    ASSERT_EQ(lines.size(), 2) << stderrText.toStdString();
    expectDeviceLost(lines[0], { "left", "right", "front" });
    EXPECT_EQ(lines[1]["result"].toString(), "ok");
    expectOfflineMeasurement(lines[1]);
}

namespace lanedroptest {

// The same lane with a SICK LMS (2) or an RSL 430 (3) as the front scanner
// (floor plane 3000 mm away, so that the SICK's window reaches the vehicle).
class DroppedFront : public DroppedLane, public ::testing::WithParamInterface<int>
{
protected:
    void writeFrontStation(int lidarType)
    {
        QFile station(work.filePath("VUD4odorOreruv.ini"));
        ASSERT_TRUE(station.open(QIODevice::WriteOnly));
        QByteArray geometry = LaneGeometry;
        geometry.replace("FrontY=1900", "FrontY=3000");
        station.write("[LidarType]\nFront=" + QByteArray::number(lidarType)
            + "\n[TCP]\nIPLeft=127.0.0.1\nIPRight=127.0.0.2\nPort=" + QByteArray::number(sidePort)
            + "\nIPFront=127.0.0.1\nFrontPort=" + QByteArray::number(frontPort)
            + "\n[Connection]\nType=TCP\nProtocol=ASCII_POLAR\n[Calibration]\n" + geometry
            + "[LED]\nLimitVelocity=100000\n");
    }
};

} // namespace lanedroptest

using lanedroptest::DroppedFront;

// The simulator drops the front scanner in the middle of the passage for 40
// frames: the SICK LMS's connection is cut and refused, the RSL 430 falls
// silent. The station names the front scanner's loss, cuts the passage, and
// measures the next vehicle as the offline measurement of its records does.
TEST_P(DroppedFront, FrontScannerDropCutsThePassageAndTheNextOneIsMeasured)
{
    const int lidarType = GetParam();
    writeFrontStation(lidarType);
    ASSERT_TRUE(QDir(work.path()).mkpath("Datas/1"));
    startSim({ "--drop", "front:90:40" });
    startLive();
    const QList<QJsonObject> lines = passages();
    ASSERT_EQ(lines.size(), 2) << stderrText.toStdString();
    expectDeviceLost(lines[0], { "front" });
    EXPECT_EQ(lines[1]["result"].toString(), "ok") << stderrText.toStdString();
    expectOfflineMeasurement(lines[1]);
    EXPECT_EQ(stderrText.count(QStringLiteral("gantrix-cli live: 前置雷达连接中断")), 1)
        << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains(QStringLiteral("前置雷达已重新连接")));
}

INSTANTIATE_TEST_SUITE_P(SickAndRsl430, DroppedFront, ::testing::Values(2, 3),
    [](const auto &info) { return info.param == 2 ? "sick" : "rsl430"; });
