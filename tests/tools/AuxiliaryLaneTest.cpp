#include "support/LanePorts.h"
#include "support/TestData.h"

#include "foundation/AxleBlock.h"

#include "RecordedPassage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QString Cli = QStringLiteral(GANTRIX_BINARY_DIR "/tools/gantrix-cli");

QJsonObject lastJsonLine(const QByteArray &out)
{
    return QJsonDocument::fromJson(out.trimmed().split('\n').last()).object();
}

// One GET of the simulated camera; the status line and the body.
QByteArray httpGet(
    quint16 port, const QByteArray &path, const QByteArray &authorization, QByteArray &body)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(10000))
        return {};
    QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: camera\r\n";
    if (!authorization.isEmpty())
        request += "Authorization: " + authorization + "\r\n";
    s.write(request + "\r\n");
    QByteArray answer;
    while (s.waitForReadyRead(10000))
        answer += s.readAll();
    answer += s.readAll();
    body = answer.mid(answer.indexOf("\r\n\r\n") + 4);
    return answer.left(answer.indexOf("\r\n"));
}

} // namespace

// The lane's scale, axle sensor and cameras: the headless station reports the
// scale's weight and the axle distances of the events it wrote into the
// passage's front record, which follow the simulated vehicle's axles.
TEST(AuxiliaryLane, ScaleAxleSensorAndCamerasOfTheLane)
{
    const QString sample = TestData::path(
        QStringLiteral("passages/tractor_box_semitrailer/Datas/3/R20261213_101530$0.rec"));
    ASSERT_TRUE(QFile::exists(sample)) << qPrintable(sample);
    QTemporaryDir work;
    int port = 0, frontPort = 0, cameraPort = 0;
    ASSERT_TRUE(freeLanePorts(port, frontPort, &cameraPort));
    QFile station(work.filePath("VUD4odorOreruv.ini"));
    ASSERT_TRUE(station.open(QIODevice::WriteOnly));
    station.write("[TCP]\nIPLeft=127.0.0.1\nIPRight=127.0.0.2\nPort=" + QByteArray::number(port)
        + "\nIPFront=127.0.0.1\nFrontPort=" + QByteArray::number(frontPort)
        + "\n[Connection]\nType=TCP\nProtocol=ASCII_POLAR\n"
          "[Calibration]\n"
        + LaneGeometry + "[LED]\nLimitVelocity=100000\n");
    station.close();
    QDir(work.path()).mkpath("Datas/3");
    // The station's user settings: scale and axle sensor read, two cameras.
    QDir(work.path()).mkpath("config/Corvanta");
    QFile settings(work.filePath("config/Corvanta/Gantrix.conf"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[V1.0]\nMeasureWeight=1\nCheckWeight=1\nCheckAxisDisatnce=1\n"
                   "CameraSnapshotUrl=http://%1/snap.jpg\nFrontCameraIP=127.0.0.1:"
        + QByteArray::number(cameraPort) + "\nRearCameraIP=127.0.0.2:"
        + QByteArray::number(cameraPort) + "\nCameraUser=system\nCameraPassword=lane-Pw\n");
    settings.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", work.filePath("config"));

    // Axles behind the front of the 16.5 m train: tractor 1300, 4900, 6200;
    // trailer 13800, 15100, 16400.
    const std::vector<int> axles { 1300, 4900, 6200, 13800, 15100, 16400 };
    QProcess sim;
    sim.setProcessEnvironment(env);
    sim.start(Cli,
        { "sim", sample, "--workdir", work.path(), "--empty-frames", "40", "--weight", "15230",
            "--axles", "1300,4900,6200,13800,15100,16400", "--cameras" });
    sim.setReadChannel(QProcess::StandardOutput);
    while (!sim.canReadLine() && sim.waitForReadyRead(30000)) { }
    ASSERT_TRUE(sim.canReadLine()) << sim.readAllStandardError().data();
    const QByteArray listening = sim.readLine();
    EXPECT_TRUE(listening.contains("scale COM5 /")) << listening.data();
    EXPECT_TRUE(listening.contains("axle sensor COM3 /")) << listening.data();
    EXPECT_TRUE(listening.contains("camera 2 http://127.0.0.2:")) << listening.data();

    QByteArray body;
    EXPECT_EQ(httpGet(quint16(cameraPort), "/snap.jpg", {}, body), "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(httpGet(quint16(cameraPort), "/snap.jpg",
                  "Basic " + QByteArray("system:lane-Pw").toBase64(), body),
        "HTTP/1.1 200 OK");
    EXPECT_TRUE(body.startsWith("\xff\xd8\xff")) << body.left(16).toHex().data();

    QProcess live;
    live.setProcessEnvironment(env);
    live.start(Cli,
        { "live", "--workdir", work.path(), "--background", "synthetic", "--body-type", "3",
            "--timeout", "100" });
    ASSERT_TRUE(live.waitForFinished(115000));
    const QByteArray err = live.readAllStandardError();
    ASSERT_EQ(live.exitCode(), 0) << err.data();
    ASSERT_TRUE(sim.waitForFinished(30000));
    const QJsonObject result = lastJsonLine(live.readAllStandardOutput());
    ASSERT_EQ(result["result"].toString(), "ok") << err.data();
    EXPECT_EQ(result["weight"].toInt(), 15230) << err.data();
    EXPECT_EQ(result["axleevents"].toInt(), 18);

    // The events in the front record give the distances of the line: plain
    // mode (no category), the gaps of successive axles.
    const QString prefix = work.filePath(result["recordprefix"].toString());
    std::vector<AxleEvent> events;
    ASSERT_TRUE(AxleBlock::read(prefix + "F.rec", events));
    ASSERT_EQ(events.size(), 18u);
    const QJsonArray shown = result["axledistances"].toArray();
    ASSERT_EQ(shown.size(), 4);
    for (int k = 0; k < 4; ++k) {
        const int recorded
            = events[size_t(3 * k + 2)].distance - events[size_t(3 * k + 5)].distance;
        EXPECT_EQ(shown[k].toInt(), recorded) << k;
        // The front distance the station read each event at follows the vehicle.
        EXPECT_LT(std::abs(recorded - (axles[size_t(k + 1)] - axles[size_t(k)])), 500) << k;
    }
}

// Two cars one after the other on the scale. A live scale weighs each of them;
// a scale that stops answering after the first car leaves no weight for the
// second: its last reading is of the first car and is never shown as the
// second one's.
TEST(AuxiliaryLane, OnlyAReadingOfThisVehicleIsItsWeight)
{
    const QString sample
        = TestData::path(QStringLiteral("passages/car_sedan/Datas/1/R20261213_101530$0.rec"));
    RecordedPassage passage;
    QString error;
    ASSERT_TRUE(passage.load(sample.chopped(int(qstrlen("0.rec"))), error)) << qPrintable(error);
    // The lane plays 40 empty frames, the first car, a gap of 60 frames and the
    // second car: the scale falls silent in the gap, well before the second
    // car enters and after the first one has left.
    const int silentFrom = 40 + passage.slotCount() + 10;
    struct Case {
        const char *name;
        QStringList simExtra;
        bool secondWeighed;
    };
    const Case cases[] = {
        { "live scale", {}, true },
        { "scale silent after the first car",
            { "--drop", QStringLiteral("scale:%1:100000").arg(silentFrom) }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir work;
        int port = 0, frontPort = 0;
        ASSERT_TRUE(freeLanePorts(port, frontPort));
        QFile station(work.filePath("VUD4odorOreruv.ini"));
        ASSERT_TRUE(station.open(QIODevice::WriteOnly));
        station.write("[TCP]\nIPLeft=127.0.0.1\nIPRight=127.0.0.2\nPort=" + QByteArray::number(port)
            + "\nIPFront=127.0.0.1\nFrontPort=" + QByteArray::number(frontPort)
            + "\n[Connection]\nType=TCP\nProtocol=ASCII_POLAR\n[Calibration]\n" + LaneGeometry
            + "[LED]\nLimitVelocity=100000\n");
        station.close();
        QDir(work.path()).mkpath("Datas/1");
        QDir(work.path()).mkpath("config/Corvanta");
        QFile settings(work.filePath("config/Corvanta/Gantrix.conf"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[V1.0]\nMeasureWeight=1\nCheckWeight=1\n");
        settings.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", work.filePath("config"));

        QProcess sim;
        sim.setProcessEnvironment(env);
        sim.start(Cli,
            QStringList { "sim", sample, "--workdir", work.path(), "--empty-frames", "40",
                "--queue", "2", "--gap-frames", "60", "--weight", "1480" }
                + c.simExtra);
        sim.setReadChannel(QProcess::StandardOutput);
        while (!sim.canReadLine() && sim.waitForReadyRead(30000)) { }
        ASSERT_TRUE(sim.canReadLine()) << sim.readAllStandardError().data();
        ASSERT_TRUE(sim.readLine().contains("scale COM5 /"));

        QProcess live;
        live.setProcessEnvironment(env);
        live.start(Cli,
            { "live", "--workdir", work.path(), "--background", "synthetic", "--body-type", "1",
                "--passages", "2", "--timeout", "150" });
        ASSERT_TRUE(live.waitForFinished(165000));
        const QByteArray err = live.readAllStandardError();
        ASSERT_EQ(live.exitCode(), 0) << err.data();
        sim.kill();
        sim.waitForFinished(30000);

        const QList<QByteArray> lines = live.readAllStandardOutput().trimmed().split('\n');
        ASSERT_EQ(lines.size(), 2) << err.data();
        const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
        const QJsonObject second = QJsonDocument::fromJson(lines[1]).object();
        ASSERT_EQ(first["result"].toString(), "ok") << err.data();
        ASSERT_EQ(second["result"].toString(), "ok") << err.data();
        EXPECT_EQ(first["weight"].toInt(), 1480);
        // The field stays in the line; null is "no weight".
        ASSERT_TRUE(second.contains("weight"));
        if (c.secondWeighed) {
            EXPECT_EQ(second["weight"].toInt(), 1480);
        } else {
            EXPECT_TRUE(second["weight"].isNull()) << lines[1].data();
            EXPECT_TRUE(err.contains("称重仪未读到本车的质量")) << err.data();
        }
    }
}
