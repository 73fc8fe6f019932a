#include "support/LanePorts.h"
#include "support/TestData.h"

#include "foundation/RecordFile.h"
#include "foundation/RecordTokenizer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace {

const QString LaneCli = QStringLiteral(GANTRIX_BINARY_DIR "/tools/gantrix-cli");

QJsonObject readLaneJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Beam lists of the frame lines of a side record, in file order, and the front
// distances the frames were tagged with.
std::vector<std::vector<int>> frameBeams(const QString &path, std::vector<int> *distances = nullptr)
{
    std::vector<std::vector<int>> frames;
    RecordFile file;
    if (!file.open(path))
        return frames;
    for (qsizetype i = 2; i < file.lines().size(); ++i) {
        const auto tokens = RecordTokenizer::tokenise(file.lines()[i]);
        if (tokens.size() <= 4)
            continue;
        if (distances)
            distances->push_back(RecordTokenizer::toInt(tokens[2]));
        std::vector<int> beams;
        for (int t = 3; t + 1 < tokens.size(); ++t)
            beams.push_back(RecordTokenizer::toInt(tokens[t]));
        frames.push_back(std::move(beams));
    }
    return frames;
}

QByteArray stationFile(int sidePort, int frontPort)
{
    // The sample passages' station: side scanners 4500 mm up, the front scanner
    // 1900 mm up looking along the lane up to 60 m.
    return "[TCP]\nIPLeft=127.0.0.1\nIPRight=127.0.0.2\nPort=" + QByteArray::number(sidePort)
        + "\nIPFront=127.0.0.1\nFrontPort=" + QByteArray::number(frontPort)
        + "\n[Connection]\nType=TCP\nProtocol=ASCII_POLAR\n"
          "[Calibration]\nHeightLeft=4500\nHeightRight=4500\nOffsetLeft=-1708\nOffsetRight=1708\n"
          "LeftX=6000\nLeftY=4500\nRightX=6000\nRightY=4500\n"
          "FrontStart=280\nFrontEnd=515\nFrontX=60000\nFrontY=1900\nHeightFront=1900\n"
          "Front2Start=20000\n"
          // The live clock paces the frames; a busy test machine must not turn a
          // late frame into a speeding vehicle.
          "[LED]\nLimitVelocity=100000\n";
}

class LaneSimulator : public ::testing::TestWithParam<const char *>
{
};

} // namespace

// The simulator plays a sample passage on three loopback scanners; the
// headless station measures it. The records it writes carry exactly the beams
// the sample sent, its JSON line equals the offline measurement of those
// records, and the dimensions equal the expected values of the sample.
TEST_P(LaneSimulator, HeadlessStationMeasuresTheSimulatedPassage)
{
    const QString sample = TestData::path(QStringLiteral("passages/") + GetParam());
    const QJsonObject expected = readLaneJson(sample + "/expected.json");
    ASSERT_FALSE(expected.isEmpty());
    const QString record = sample + "/" + expected["record"].toString();
    const QString samplePrefix = record.left(record.size() - 5);
    const int bodyType = QFileInfo(record).dir().dirName().toInt();

    QTemporaryDir work;
    int sidePort = 0, frontPort = 0;
    ASSERT_TRUE(freeLanePorts(sidePort, frontPort));
    QFile station(work.filePath("VUD4odorOreruv.ini"));
    ASSERT_TRUE(station.open(QIODevice::WriteOnly));
    station.write(stationFile(sidePort, frontPort));
    station.close();

    QProcess sim;
    sim.start(LaneCli, { "sim", record, "--workdir", work.path(), "--empty-frames", "40" });
    sim.setReadChannel(QProcess::StandardOutput);
    while (!sim.canReadLine() && sim.waitForReadyRead(30000)) { }
    ASSERT_TRUE(sim.canReadLine()) << sim.readAllStandardError().data();
    const QByteArray listening = sim.readLine();
    EXPECT_TRUE(listening.contains("listening: left 127.0.0.1:" + QByteArray::number(sidePort)
        + ", right 127.0.0.2:" + QByteArray::number(sidePort)))
        << listening.data();

    QProcess live;
    live.start(LaneCli,
        { "live", "--workdir", work.path(), "--background", "synthetic", "--body-type",
            QString::number(bodyType), "--timeout", "100" });
    ASSERT_TRUE(live.waitForFinished(115000));
    const QByteArray liveErr = live.readAllStandardError();
    ASSERT_EQ(live.exitCode(), 0) << liveErr.data();
    ASSERT_TRUE(sim.waitForFinished(30000));
    EXPECT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().data();
    EXPECT_TRUE(liveErr.contains("计算尺寸完成！")) << liveErr.data();

    const QList<QByteArray> lines = live.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject result = QJsonDocument::fromJson(lines[0]).object();
    ASSERT_EQ(result["result"].toString(), "ok") << lines[0].data();
    const QString prefix = result["recordprefix"].toString();
    ASSERT_TRUE(prefix.startsWith(QStringLiteral("Datas//%1//R").arg(bodyType))) << lines[0].data();

    // The records carry the beams that were sent, frame for frame.
    bool sameDistances = true;
    for (const char *side : { "1.rec", "0.rec" }) {
        std::vector<int> sentDistances, writtenDistances;
        const auto sent = frameBeams(samplePrefix + side, &sentDistances);
        const auto written = frameBeams(work.filePath(prefix + side), &writtenDistances);
        sameDistances = sameDistances && sentDistances == writtenDistances;
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(written.size(), sent.size()) << side;
        EXPECT_TRUE(written == sent) << side << ": the frame lines differ from the sample";
    }
    EXPECT_TRUE(QFile::exists(work.filePath(prefix + "F.rec")));

    // The JSON line is what the offline measurement of the written records gives.
    QProcess measure;
    measure.start(LaneCli,
        { "measure", work.filePath(prefix + "0.rec"), "--no-wait", "--workdir", work.path(),
            "--body-type", QString::number(bodyType) });
    ASSERT_TRUE(measure.waitForFinished(60000));
    const QJsonObject offline = QJsonDocument::fromJson(measure.readAllStandardOutput()).object();
    for (auto it = offline.begin(); it != offline.end(); ++it) {
        if (it.key() == "imagename")
            continue;
        if (it.key().endsWith("speed"))
            EXPECT_NEAR(result[it.key()].toDouble(), it.value().toDouble(), 0.01)
                << it.key().toStdString();
        else
            EXPECT_EQ(result[it.key()].toVariant(), it.value().toVariant())
                << it.key().toStdString();
    }

    // The sample's own expectation, where the live path can reproduce it: the
    // speeds follow the live clock and the light curtain is not simulated. The
    // front distance of a side frame is whatever the front scanner reported when
    // the station handled the frame; on a busy machine a frame may be handled
    // before the front scanner's, and then the lengths differ from the sample.
    const QJsonObject sampleMeasure = expected["measure"].toObject();
    const QStringList alongTheLane { "length", "cargoboxlength", "travelremainder", "kingpin",
        "curtainspan" };
    if (!sameDistances)
        std::cerr << "front distances differ from the sample: lengths not compared\n";
    for (auto it = sampleMeasure.begin(); it != sampleMeasure.end(); ++it) {
        if (it.key().endsWith("speed")
            || (expected["light_curtain"].toBool()
                && (it.key() == "kingpin" || it.key() == "curtainspan"))
            || (!sameDistances && alongTheLane.contains(it.key())))
            continue;
        EXPECT_EQ(result[it.key()].toVariant(), it.value().toVariant()) << it.key().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(SamplePassages, LaneSimulator,
    ::testing::Values("car_sedan", "bus_coach", "heavy_truck_open_box", "tractor_box_semitrailer",
        "tractor_flatbed_semitrailer"));

// Sedans one after the other, 60 empty frames apart: a sedan that is in the
// lane when the station arms, or enters while it still measures the one before
// (a busy machine), is waited out and gets its not_measured line; every other
// is measured whole. No passage ever begins in the middle of a vehicle.
TEST(LaneSimulatorQueue, VehiclesBackToBackAreMeasuredWholeOrWaitedOut)
{
    const QString sample = TestData::path(QStringLiteral("passages/car_sedan"));
    const QJsonObject expected = readLaneJson(sample + "/expected.json");
    ASSERT_FALSE(expected.isEmpty());
    const QString record = sample + "/" + expected["record"].toString();
    const QString samplePrefix = record.left(record.size() - 5);

    QTemporaryDir work;
    int sidePort = 0, frontPort = 0;
    ASSERT_TRUE(freeLanePorts(sidePort, frontPort));
    QFile station(work.filePath("VUD4odorOreruv.ini"));
    ASSERT_TRUE(station.open(QIODevice::WriteOnly));
    station.write(stationFile(sidePort, frontPort));
    station.close();

    QProcess sim;
    sim.start(LaneCli,
        { "sim", record, "--workdir", work.path(), "--empty-frames", "10", "--loop", "--gap-frames",
            "60" });
    sim.setReadChannel(QProcess::StandardOutput);
    while (!sim.canReadLine() && sim.waitForReadyRead(30000)) { }
    ASSERT_TRUE(sim.canReadLine()) << sim.readAllStandardError().data();

    QProcess live;
    live.start(LaneCli,
        { "live", "--workdir", work.path(), "--background", "synthetic", "--body-type", "1",
            "--passages", "2", "--timeout", "150" });
    ASSERT_TRUE(live.waitForFinished(170000));
    const QByteArray liveErr = live.readAllStandardError();
    sim.kill();
    sim.waitForFinished(30000);
    ASSERT_EQ(live.exitCode(), 0) << liveErr.data();

    QList<QByteArray> lines;
    int notMeasured = 0;
    for (const QByteArray &line : live.readAllStandardOutput().trimmed().split('\n')) {
        const QJsonObject result = QJsonDocument::fromJson(line).object();
        if (result["result"].toString() != "not_measured") {
            lines << line;
            continue;
        }
        ++notMeasured;
        EXPECT_TRUE(QStringList({ "in_lane_when_armed", "busy", "not_armed" })
                        .contains(result["reason"].toString()))
            << line.data();
        EXPECT_TRUE(QDateTime::fromString(result["time"].toString(), Qt::ISODateWithMs).isValid())
            << line.data();
    }
    EXPECT_EQ(liveErr.count("gantrix-cli live: 车辆未测量"), notMeasured) << liveErr.data();
    ASSERT_EQ(lines.size(), 2);
    const auto sent = frameBeams(samplePrefix + "1.rec");
    ASSERT_FALSE(sent.empty());
    for (const QByteArray &line : lines) {
        const QJsonObject result = QJsonDocument::fromJson(line).object();
        ASSERT_EQ(result["result"].toString(), "ok") << line.data();
        const QString prefix = result["recordprefix"].toString();
        // The whole vehicle, from its first frame to its last.
        for (const char *side : { "1.rec", "0.rec" }) {
            const auto written = frameBeams(work.filePath(prefix + side));
            EXPECT_TRUE(written == frameBeams(samplePrefix + side))
                << prefix.toStdString() << side << ": " << written.size() << " frames of "
                << sent.size();
        }
        EXPECT_EQ(result["width"].toInt(), expected["measure"].toObject()["width"].toInt());
        EXPECT_EQ(result["height"].toInt(), expected["measure"].toObject()["height"].toInt());
    }
    // Nothing was recorded of the vehicles that were waited out.
    EXPECT_EQ(QDir(work.filePath("Datas/1")).entryList({ "*0.rec" }, QDir::Files).size(), 2);
}

// A mixed queue close behind each other (a sedan, a coach, a tractor with a
// box semi-trailer, in turn, 40 to 75 empty frames apart): every vehicle the
// station measures is measured whole (its records hold exactly the frames the
// lane played of one vehicle, never a part of one and never two); every other
// has its not_measured line. None is taken for several vehicles.
TEST(LaneSimulatorQueue, MixedVehiclesCloseBehindAreMeasuredWholeOrReported)
{
    QStringList records;
    std::vector<std::vector<std::vector<int>>> sources;
    for (const char *name : { "car_sedan", "bus_coach", "tractor_box_semitrailer" }) {
        const QString sample = TestData::path(QStringLiteral("passages/%1").arg(name));
        const QString record
            = sample + "/" + readLaneJson(sample + "/expected.json")["record"].toString();
        records << record;
        sources.push_back(frameBeams(record.left(record.size() - 5) + "1.rec"));
        ASSERT_FALSE(sources.back().empty()) << name;
    }

    QTemporaryDir work;
    int sidePort = 0, frontPort = 0;
    ASSERT_TRUE(freeLanePorts(sidePort, frontPort));
    QFile station(work.filePath("VUD4odorOreruv.ini"));
    ASSERT_TRUE(station.open(QIODevice::WriteOnly));
    station.write(stationFile(sidePort, frontPort));
    station.close();

    QProcess sim;
    sim.start(LaneCli,
        QStringList { "sim" } + records
            + QStringList { "--workdir", work.path(), "--empty-frames", "10", "--loop",
                "--gap-frames", "40-75" });
    sim.setReadChannel(QProcess::StandardOutput);
    while (!sim.canReadLine() && sim.waitForReadyRead(30000)) { }
    ASSERT_TRUE(sim.canReadLine()) << sim.readAllStandardError().data();

    QProcess live;
    live.start(LaneCli,
        { "live", "--workdir", work.path(), "--background", "synthetic", "--body-type", "0",
            "--passages", "3", "--timeout", "240" });
    ASSERT_TRUE(live.waitForFinished(260000));
    const QByteArray liveErr = live.readAllStandardError();
    sim.kill();
    sim.waitForFinished(30000);
    ASSERT_EQ(live.exitCode(), 0) << liveErr.data();

    int measured = 0, notMeasured = 0;
    for (const QByteArray &line : live.readAllStandardOutput().trimmed().split('\n')) {
        const QJsonObject result = QJsonDocument::fromJson(line).object();
        if (result["result"].toString() == "not_measured") {
            ++notMeasured;
            EXPECT_TRUE(QStringList({ "in_lane_when_armed", "busy", "not_armed" })
                            .contains(result["reason"].toString()))
                << line.data();
            EXPECT_TRUE(
                QDateTime::fromString(result["time"].toString(), Qt::ISODateWithMs).isValid())
                << line.data();
            continue;
        }
        ASSERT_EQ(result["result"].toString(), "ok") << line.data();
        ++measured;
        const QString prefix = work.filePath(result["recordprefix"].toString());
        const auto written = frameBeams(prefix + "1.rec");
        EXPECT_TRUE(std::find(sources.begin(), sources.end(), written) != sources.end())
            << line.data() << ": " << written.size() << " frames, no whole vehicle of the queue";
        EXPECT_EQ(frameBeams(prefix + "0.rec").size(), written.size()) << line.data();
    }
    EXPECT_EQ(measured, 3);
    EXPECT_EQ(liveErr.count("gantrix-cli live: 车辆未测量"), notMeasured) << liveErr.data();
}

// A station whose scanners are not there: `live` names the device and ends with 4.
TEST(LaneSimulatorLive, MissingScannerEndsWithFourAndNamesIt)
{
    QTemporaryDir work;
    int sidePort = 0, frontPort = 0;
    ASSERT_TRUE(freeLanePorts(sidePort, frontPort));
    QFile station(work.filePath("VUD4odorOreruv.ini"));
    ASSERT_TRUE(station.open(QIODevice::WriteOnly));
    station.write(stationFile(sidePort, frontPort));
    station.close();
    QProcess live;
    live.start(LaneCli, { "live", "--workdir", work.path(), "--timeout", "30" });
    ASSERT_TRUE(live.waitForFinished(60000));
    EXPECT_EQ(live.exitCode(), 4);
    const QByteArray err = live.readAllStandardError();
    EXPECT_TRUE(err.contains("left side scanner at 127.0.0.1:" + QByteArray::number(sidePort)))
        << err.data();
    EXPECT_TRUE(live.readAllStandardOutput().isEmpty());
}

TEST(LaneSimulatorLive, BadOptionsAndAMissingRecordAreRefused)
{
    struct Case {
        QStringList args;
        int exitCode;
    } cases[] = {
        { { "live", "--background", "guess" }, 1 },
        { { "live", "--passages", "-1" }, 1 },
        { { "live", "--timeout", "x" }, 1 },
        { { "live", "--body-type", "1", "--category", "H11" }, 1 },
        { { "sim" }, 1 },
        { { "sim", "x$0.rec", "--rate", "0" }, 1 },
        { { "sim", "/nonexistent/Datas/1/R20260101_000000$0.rec" }, 2 },
    };
    for (const Case &c : cases) {
        QProcess p;
        p.start(LaneCli, c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), c.exitCode) << c.args.join(' ').toStdString();
    }
}
