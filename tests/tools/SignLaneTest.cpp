// The lane's LED sign: the simulator's sign reads the frames a station writes,
// and the headless station drives the sign and sends the result datagram.
#include "support/LanePorts.h"
#include "support/TestData.h"

#include "SignFrameReader.h"
#include "acquisition/sign/SerialSignFrame.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

const QString SignCli = QStringLiteral(GANTRIX_BINARY_DIR "/tools/gantrix-cli");

// Reads the literal as UTF-8, because the sign texts below hold Chinese characters.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Encodes text as one sign frame at vertical position y, with the other placement fields left at
// their defaults.
QByteArray frame(const char *text, int y)
{
    SerialSignFrame::Placement p;
    p.y = y;
    return SerialSignFrame::frame(u(text), p);
}

} // namespace

TEST(SignFrameReader, FindsFramesInNoiseAndAcrossPieces)
{
    // The 8 leading noise bytes (two of them 0xA5) and the 5 bytes of 0xA5 between the first two
    // frames are the 13 bytes skipped() must count. A larger count would mean frame bytes were
    // lost; a smaller one would mean noise was taken into a frame. The last frame has empty text
    // and must still be found.
    const QByteArray stream = QByteArray("\x00\xA5\xA5noise", 8) + frame("号牌Z[", 0)
        + QByteArray(5, char(0xA5)) + frame("  测量结果:  ", 32) + frame("", 0);
    // Byte by byte, as a slow line delivers it.
    SignFrameReader reader;
    QList<SignFrameReader::Frame> frames;
    // One byte per call checks that the reader keeps a partial frame between calls to feed.
    for (char c : stream)
        frames += reader.feed(QByteArray(1, c));
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[0].text, u("号牌Z["));
    EXPECT_EQ(frames[0].y, 0);
    EXPECT_TRUE(frames[0].lengthMatches);
    EXPECT_EQ(frames[1].text, u("  测量结果:  "));
    EXPECT_EQ(frames[1].y, 32);
    EXPECT_TRUE(frames[2].text.isEmpty());
    EXPECT_TRUE(SignFrameReader::isBlank(frames[2].text));
    EXPECT_EQ(reader.skipped(), 8 + 5);
}

TEST(SignFrameReader, AHeaderWithoutTailOrWithWrongLengthsIsReported)
{
    SignFrameReader reader;
    // A header whose text never ends is dropped; the frame after it is read.
    QByteArray broken = frame("x", 0);
    // Chopping the last three bytes leaves a header whose text never ends. The MaxText + 10 filler
    // bytes run past what the reader will take as text, so it must give up on that header and
    // still find the ok frame after it.
    broken.chop(3);
    const auto none
        = reader.feed(broken + QByteArray(SignFrameReader::MaxText + 10, 'y') + frame("ok", 32));
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0].text, "ok");
    QByteArray wrong = frame("abc", 0);
    // Changing byte 20 makes the frame's stated lengths disagree; the frame is still returned,
    // only flagged.
    wrong[20] = char(0x01);
    const auto frames = reader.feed(wrong);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_FALSE(frames[0].lengthMatches);
}

// gantrix-cli sim plays the sign of a station file with LED type 2 on a
// pseudo-terminal and prints what it shows; gantrix-cli live shows the
// welcome, the measurement, the result and the goodbye on it, and sends the
// result datagram to the lane host.
TEST(SignLane, TheHeadlessStationDrivesTheSimulatedSignAndSendsTheResultDatagram)
{
    const QString sample = TestData::path(
        QStringLiteral("passages/tractor_box_semitrailer/Datas/3/R20261213_101530$0.rec"));
    ASSERT_TRUE(QFile::exists(sample)) << qPrintable(sample);
    QTemporaryDir work;
    QTemporaryDir config;
    int port = 0, frontPort = 0;
    ASSERT_TRUE(freeLanePorts(port, frontPort));
    QUdpSocket host;
    // Port 0 lets the system pick a free port. That port is written into the user settings as the
    // server that the result datagram is sent to.
    ASSERT_TRUE(host.bind(QHostAddress::LocalHost, 0));
    QFile station(work.filePath("VUD4odorOreruv.ini"));
    ASSERT_TRUE(station.open(QIODevice::WriteOnly));
    station.write("[TCP]\nIPLeft=127.0.0.1\nIPRight=127.0.0.2\nPort=" + QByteArray::number(port)
        + "\nIPFront=127.0.0.1\nFrontPort=" + QByteArray::number(frontPort)
        + "\n[Connection]\nType=TCP\nProtocol=ASCII_POLAR\n"
          "[Calibration]\nOrvel=1\n"
        + LaneGeometry + "[LED]\nLEDType=2\nLEDPort=9\nLEDBaudrate=57600\nLimitVelocity=100000\n");
    station.close();
    ASSERT_TRUE(QDir(config.path()).mkpath("Corvanta"));
    QFile user(config.filePath("Corvanta/Gantrix.conf"));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write(
        "[V1.0]\nServerIP=127.0.0.1\nServerPort=" + QByteArray::number(host.localPort()) + "\n");
    user.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both processes get this environment, so they read the user settings written under the
    // temporary config folder.
    env.insert("XDG_CONFIG_HOME", config.path());

    QProcess sim;
    sim.setProcessEnvironment(env);
    sim.start(SignCli, { "sim", sample, "--workdir", work.path(), "--empty-frames", "40" });
    // The sim prints one line once it listens. Each wait allows up to 30 s for more output, and
    // the loop ends when a line is complete or a wait fails.
    while (!sim.canReadLine() && sim.waitForReadyRead(30000)) { }
    ASSERT_TRUE(sim.canReadLine()) << sim.readAllStandardError().data();
    const QByteArray listening = sim.readLine();
    EXPECT_TRUE(listening.contains("LED sign COM9 /")) << listening.data();

    QProcess live;
    live.setProcessEnvironment(env);
    live.start(SignCli,
        { "live", "--workdir", work.path(), "--background", "synthetic", "--body-type", "3",
            "--timeout", "100" });
    ASSERT_TRUE(live.waitForFinished(115000));
    ASSERT_EQ(live.exitCode(), 0) << live.readAllStandardError().data();
    const QJsonObject result
        = QJsonDocument::fromJson(live.readAllStandardOutput().trimmed().split('\n').last())
              .object();
    ASSERT_EQ(result["result"].toString(), "ok");
    // The sim is waited for only after live has finished, because the sim plays its 40 empty
    // frames after the passage and its sign lines are read only once it exits.
    ASSERT_TRUE(sim.waitForFinished(60000));
    EXPECT_EQ(sim.exitCode(), 0);

    const QString length = QString::number(result["length"].toInt());
    const QString width = QString::number(result["width"].toInt());
    const QString height = QString::number(result["height"].toInt());
    QStringList shown;
    for (const QByteArray &line : sim.readAllStandardOutput().split('\n')) {
        // Drops the 17 bytes of "gantrix-cli sim: ", so each entry starts at "sign ".
        if (line.startsWith("gantrix-cli sim: sign "))
            shown << QString::fromUtf8(line.mid(17));
    }
    const QStringList cleared { "sign line 1 cleared", "sign line 2 cleared" };
    // Every text change clears both lines first. The order is welcome, measuring, the result built
    // from the live run's own length, width and height, then the welcome again.
    const QStringList expected = cleared
        + QStringList { u("sign line 1: 车辆尺寸测量系统"), u("sign line 2:    欢迎您！  ") }
        + cleared + QStringList { u("sign line 1: 车辆测量中"), u("sign line 2: 请注意控制车速!") }
        + cleared
        + QStringList { u("sign line 1:   测量结果:  "),
              u("sign line 2: 整车长:") + length + u("mm,宽:") + width + u("mm,高:") + height
                  + "mm." }
        + cleared
        + QStringList { u("sign line 1: 车辆尺寸测量系统"), u("sign line 2:    欢迎您！  ") };
    EXPECT_EQ(shown, expected);

    // The result datagram: a semi-trailer has no fender value.
    ASSERT_TRUE(host.hasPendingDatagrams() || host.waitForReadyRead(10000));
    // Framed by 0x02 and 0x03, with width, height and length after W, H and L taken from the live
    // result; all other fields are compared as fixed text.
    EXPECT_EQ(host.receiveDatagram().data(),
        "\x02W " + width.toLatin1() + " H " + height.toLatin1() + " L " + length.toLatin1()
            + " C 0 T 24000 B  XZJ 0 ZN 2 Z0 0 Z1 0 Z2 0 Z3 0 Z4 0 Z5 0 Z6 0 Z7 0 Z8 0 Z9 0\x03");
}
