#include "support/TestData.h"

#include "foundation/RecordFile.h"
#include "foundation/RecordTokenizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

const QString FrontCli = QStringLiteral(GANTRIX_BINARY_DIR "/tools/gantrix-cli");

QJsonObject readFrontJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// A TCP port free on both side addresses and one free for the front, on TCP and UDP.
bool freePorts(int &sides, int &front)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer a, b, c;
        QUdpSocket u;
        if (!a.listen(QHostAddress("127.0.0.1"), 0)
            || !b.listen(QHostAddress("127.0.0.2"), a.serverPort())
            || !c.listen(QHostAddress("127.0.0.1"), 0)
            || !u.bind(QHostAddress("127.0.0.1"), c.serverPort()))
            continue;
        sides = a.serverPort();
        front = c.serverPort();
        return true;
    }
    return false;
}

// The front distances the frames of a side record were tagged with.
std::vector<int> frameDistances(const QString &path)
{
    RecordFile file;
    std::vector<int> distances;
    if (!file.open(path))
        return distances;
    for (qsizetype i = 2; i < file.lines().size(); ++i) {
        const auto tokens = RecordTokenizer::tokenise(file.lines()[i]);
        if (tokens.size() > 4)
            distances.push_back(RecordTokenizer::toInt(tokens[2]));
    }
    return distances;
}

QByteArray stationFile(int lidarType, int sidePort, int frontPort)
{
    return "[LidarType]\nFront=" + QByteArray::number(lidarType)
        + "\n[TCP]\nIPLeft=127.0.0.1\nIPRight=127.0.0.2\nPort=" + QByteArray::number(sidePort)
        + "\nIPFront=127.0.0.1\nFrontPort=" + QByteArray::number(frontPort)
        + "\nFrontAccessPassword=0A1B2C3D"
          "\n[Connection]\nType=TCP\nProtocol=ASCII_POLAR\n"
          "[Calibration]\nHeightLeft=4500\nHeightRight=4500\nOffsetLeft=-1708\nOffsetRight=1708\n"
          "LeftX=6000\nLeftY=4500\nRightX=6000\nRightY=4500\n"
          "FrontStart=280\nFrontEnd=515\nFrontX=60000\nFrontY=3000\nHeightFront=1900\n"
          "Front2Start=20000\n[LED]\nLimitVelocity=100000\n";
}

class FrontLaneSimulator : public ::testing::TestWithParam<int>
{
};

} // namespace

// The simulator plays the sedan passage (its vehicle 25-30 m away: the SICK's
// window ends at 85 deg, so the floor plane lies 3000 mm away to let it see that far) with an RSL
// 430 (3) or a SICK LMS (2) as the front scanner; the headless station measures it, and the side
// frames carry the front distances of the recorded passage.
TEST_P(FrontLaneSimulator, HeadlessStationMeasuresWithEitherFrontDevice)
{
    const int lidarType = GetParam();
    const QString sample = TestData::path(QStringLiteral("passages/car_sedan"));
    const QJsonObject expected = readFrontJson(sample + "/expected.json");
    ASSERT_FALSE(expected.isEmpty());
    const QString record = sample + "/" + expected["record"].toString();
    const QString samplePrefix = record.left(record.size() - 5);
    const int bodyType = QFileInfo(record).dir().dirName().toInt();

    QTemporaryDir work;
    int sidePort = 0, frontPort = 0;
    ASSERT_TRUE(freePorts(sidePort, frontPort));
    QFile station(work.filePath("VUD4odorOreruv.ini"));
    ASSERT_TRUE(station.open(QIODevice::WriteOnly));
    station.write(stationFile(lidarType, sidePort, frontPort));
    station.close();

    QProcess sim;
    sim.start(FrontCli, { "sim", record, "--workdir", work.path(), "--empty-frames", "40" });
    sim.setReadChannel(QProcess::StandardOutput);
    while (!sim.canReadLine() && sim.waitForReadyRead(30000)) { }
    ASSERT_TRUE(sim.canReadLine()) << sim.readAllStandardError().data();
    const QByteArray listening = sim.readLine();
    EXPECT_TRUE(listening.contains(lidarType == 3 ? "front RSL 430" : "front SICK LMS"))
        << listening.data();

    QProcess live;
    live.start(FrontCli,
        { "live", "--workdir", work.path(), "--background", "synthetic", "--body-type",
            QString::number(bodyType), "--timeout", "100" });
    ASSERT_TRUE(live.waitForFinished(115000));
    const QByteArray liveErr = live.readAllStandardError();
    ASSERT_EQ(live.exitCode(), 0) << liveErr.data();
    ASSERT_TRUE(sim.waitForFinished(30000));
    const QByteArray simErr = sim.readAllStandardError();
    EXPECT_EQ(sim.exitCode(), 0) << simErr.data();
    EXPECT_FALSE(simErr.contains("0A1B2C3D")) << "the access password is never shown";
    if (lidarType == 2) {
        EXPECT_TRUE(simErr.contains("SetAccessMode 03 ******** (accepted)")) << simErr.data();
    }

    const QList<QByteArray> lines = live.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject result = QJsonDocument::fromJson(lines[0]).object();
    ASSERT_EQ(result["result"].toString(), "ok") << lines[0].data();
    const QString prefix = result["recordprefix"].toString();

    // The front distances: frame for frame the recorded ones, but for a frame the
    // station may have handled before the front scan of its period arrived.
    for (const char *side : { "1.rec", "0.rec" }) {
        const std::vector<int> sent = frameDistances(samplePrefix + side);
        const std::vector<int> written = frameDistances(work.filePath(prefix + side));
        ASSERT_EQ(written.size(), sent.size()) << side;
        size_t same = 0;
        for (size_t k = 0; k < sent.size(); ++k)
            same += written[k] == sent[k] ? 1 : 0;
        EXPECT_GE(same * 10, sent.size() * 8) << side << ": " << same << " of " << sent.size();
    }
    const QJsonObject sampleMeasure = expected["measure"].toObject();
    EXPECT_EQ(result["width"].toInt(), sampleMeasure["width"].toInt());
    EXPECT_EQ(result["height"].toInt(), sampleMeasure["height"].toInt());
    EXPECT_NEAR(result["length"].toInt(), sampleMeasure["length"].toInt(), 100);
}

INSTANTIATE_TEST_SUITE_P(FrontDevices, FrontLaneSimulator, ::testing::Values(3, 2));
