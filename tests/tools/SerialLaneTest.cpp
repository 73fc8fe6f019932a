#include "support/LanePorts.h"
#include "support/TestData.h"

#include "foundation/RecordFile.h"
#include "foundation/RecordTokenizer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace {

const QString SerialCli = QStringLiteral(GANTRIX_BINARY_DIR "/tools/gantrix-cli");

QJsonObject serialLastJsonLine(const QByteArray &out)
{
    return QJsonDocument::fromJson(out.trimmed().split('\n').last()).object();
}

struct LaneRun {
    QJsonObject result;
    QString prefix;
    QByteArray listening;
    QByteArray liveErr;
};

// Plays the semi-trailer sample with gantrix-cli sim and measures it with
// gantrix-cli live in a fresh working folder.
void runLane(
    const QTemporaryDir &work, bool frontScanner, const QStringList &liveOptions, LaneRun &run)
{
    const QString sample = TestData::path(
        QStringLiteral("passages/tractor_box_semitrailer/Datas/3/R20261213_101530$0.rec"));
    ASSERT_TRUE(QFile::exists(sample));
    int port = 0, frontPort = 0;
    ASSERT_TRUE(freeLanePorts(port, frontPort));
    QFile station(work.filePath("VUD4odorOreruv.ini"));
    ASSERT_TRUE(station.open(QIODevice::WriteOnly));
    // Without the front scanner the front type names no device.
    station.write("[TCP]\nIPLeft=127.0.0.1\nIPRight=127.0.0.2\nPort=" + QByteArray::number(port)
        + "\nIPFront=127.0.0.1\nFrontPort=" + QByteArray::number(frontPort)
        + "\n[LidarType]\nFront=" + (frontScanner ? "0" : "1")
        + "\n[CML]\nComPort=7\n[ODS]\nComPort=3\n"
          "[Connection]\nType=TCP\nProtocol=ASCII_POLAR\n"
          "[Calibration]\n"
        + LaneGeometry + "[LED]\nLimitVelocity=100000\n");
    station.close();
    QDir(work.path()).mkpath("Datas/3");

    QProcess sim;
    sim.start(SerialCli, { "sim", sample, "--workdir", work.path(), "--empty-frames", "125" });
    sim.setReadChannel(QProcess::StandardOutput);
    while (!sim.canReadLine() && sim.waitForReadyRead(30000)) { }
    ASSERT_TRUE(sim.canReadLine()) << sim.readAllStandardError().data();
    run.listening = sim.readLine();

    QProcess live;
    live.start(SerialCli,
        QStringList { "live", "--workdir", work.path(), "--background", "synthetic", "--body-type",
            "3", "--timeout", "100" }
            + liveOptions);
    ASSERT_TRUE(live.waitForFinished(115000));
    run.liveErr = live.readAllStandardError();
    ASSERT_EQ(live.exitCode(), 0) << run.liveErr.data();
    ASSERT_TRUE(sim.waitForFinished(30000));
    run.result = serialLastJsonLine(live.readAllStandardOutput());
    ASSERT_EQ(run.result["result"].toString(), "ok");
    run.prefix = work.filePath(run.result["recordprefix"].toString());
}

// With the light curtain on, the station records the curtain that the lane
// plays; its kingpin is the one the offline measurement finds in the
// light-curtain record the station wrote.
TEST(SerialLane, TheLightCurtainOfAPassageGivesTheKingpin)
{
    QTemporaryDir work;
    LaneRun run;
    runLane(work, true, { "--light-curtain" }, run);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(run.listening.contains("light curtain COM7 /")) << run.listening.data();
    EXPECT_FALSE(run.liveErr.contains("光幕")) << "the curtain answered its test run";

    RecordFile pin;
    ASSERT_TRUE(pin.open(run.prefix + "Pin.rec"));
    ASSERT_GT(pin.lines().size(), 10);
    for (QByteArrayView line : pin.lines()) {
        if (!line.isEmpty()) {
            EXPECT_EQ(RecordTokenizer::tokenise(line).value(2).size(), 96);
        }
    }
    QProcess measure;
    measure.start(SerialCli,
        { "measure", run.prefix + "0.rec", "--no-wait", "--workdir", work.path(), "--body-type",
            "3", "--light-curtain" });
    ASSERT_TRUE(measure.waitForFinished(60000));
    const QJsonObject offline = serialLastJsonLine(measure.readAllStandardOutput());
    EXPECT_GT(run.result["kingpin"].toInt(), 20000);
    EXPECT_LT(run.result["kingpin"].toInt(), 30000);
    EXPECT_EQ(run.result["kingpin"].toInt(), offline["kingpin"].toInt());
    EXPECT_EQ(run.result["curtainspan"].toInt(), offline["curtainspan"].toInt());
}

// Without the front scanner the station takes the side frames' distances from
// the ODS sensor that the lane plays.
TEST(SerialLane, WithoutFrontScannerTheOdsSensorTagsTheSideFrames)
{
    QTemporaryDir work;
    LaneRun run;
    runLane(work, false, {}, run);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(run.listening.contains("ODS sensor COM3 /")) << run.listening.data();
    EXPECT_FALSE(run.listening.contains("front")) << run.listening.data();
    // Each side frame carries the distance the sensor had sent when the frame
    // came, so a busy machine moves the length a little. The measurement of
    // the written records is the live one, number for number, and near what
    // the front scanner gives for the same vehicle.
    QProcess measure;
    measure.start(SerialCli,
        { "measure", run.prefix + "0.rec", "--no-wait", "--workdir", work.path(), "--body-type",
            "3" });
    ASSERT_TRUE(measure.waitForFinished(60000));
    const QJsonObject offline = serialLastJsonLine(measure.readAllStandardOutput());
    EXPECT_EQ(run.result["length"].toInt(), offline["length"].toInt());
    EXPECT_NEAR(run.result["length"].toInt(), 13396, 13396 * 0.02);

    RecordFile left;
    ASSERT_TRUE(left.open(run.prefix + "1.rec"));
    int lo = INT_MAX, hi = 0;
    for (qsizetype i = 2; i < left.lines().size(); ++i) {
        const auto tokens = RecordTokenizer::tokenise(left.lines()[i]);
        if (tokens.size() <= 4)
            continue;
        lo = std::min(lo, RecordTokenizer::toInt(tokens[2]));
        hi = std::max(hi, RecordTokenizer::toInt(tokens[2]));
    }
    EXPECT_GT(lo, 10000);
    EXPECT_LE(hi, 30000);
    EXPECT_GT(hi - lo, 10000);
}

} // namespace
