// The headless station under remote control: a lane host on the loopback
// drives `gantrix-cli live --remote` through its UDP commands, against the
// simulated lane, and follows it in the status datagrams.
#include "support/LanePorts.h"
#include "support/TestData.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>

namespace {

const QString RemoteCli = QStringLiteral(GANTRIX_BINARY_DIR "/tools/gantrix-cli");

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(quint8(v)));
    return out;
}

int engineStatus(const QByteArray &d)
{
    return quint8(d.at(0));
}
int statusCode(const QByteArray &d)
{
    return quint8(d.at(1));
}
QByteArray serialNumber(const QByteArray &d)
{
    const QByteArray field = d.mid(2, 20);
    const qsizetype nul = field.indexOf('\0');
    return nul < 0 ? field : field.left(nul);
}
qint32 value(const QByteArray &d, int offset)
{
    return qFromLittleEndian<qint32>(d.constData() + offset);
}

// The lane's host program: its socket, the station's command port, and what
// the station sent it (status datagrams, 82 bytes, and the others).
class RemoteLaneHost
{
public:
    bool bind(const char *address)
    {
        return socket.bind(QHostAddress(QString::fromLatin1(address)), 0);
    }
    quint16 port() const { return socket.localPort(); }
    void send(const QByteArray &datagram)
    {
        socket.writeDatagram(datagram, QHostAddress::LocalHost, stationPort);
    }
    // Takes one datagram, waiting up to the bound; false when none came.
    bool take()
    {
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(30000))
            return false;
        while (socket.hasPendingDatagrams()) {
            const QByteArray d = socket.receiveDatagram().data();
            if (d.size() == 82) {
                status = d;
                ++statusCount;
            } else {
                others << d;
            }
        }
        return true;
    }
    // Waits for a status datagram that satisfies the condition (a generous
    // number of datagrams: the station sends one every 100 ms).
    bool statusWhere(const std::function<bool(const QByteArray &)> &condition, int most = 3000)
    {
        for (int seen = statusCount; statusCount - seen < most;) {
            if (!take())
                return false;
            if (!status.isEmpty() && condition(status))
                return true;
        }
        return false;
    }

    QUdpSocket socket;
    quint16 stationPort = 0;
    QByteArray status;
    int statusCount = 0;
    QList<QByteArray> others;
};

// A working folder with a station file on the loopback lane, and the user
// settings of the link to the lane host.
class RemoteLaneTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid() && config.isValid());
        ASSERT_TRUE(freeLanePorts(port, frontPort));
        ASSERT_TRUE(host.bind("127.0.0.1"));
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config.path());
    }

    void writeSettings(const QByteArray &localPort, bool orvel, const QByteArray &options = {})
    {
        QFile station(work.filePath("VUD4odorOreruv.ini"));
        ASSERT_TRUE(station.open(QIODevice::WriteOnly));
        station.write("[TCP]\nIPLeft=127.0.0.1\nIPRight=127.0.0.2\nPort=" + QByteArray::number(port)
            + "\nIPFront=127.0.0.1\nFrontPort=" + QByteArray::number(frontPort)
            + "\n[Connection]\nType=TCP\nProtocol=ASCII_POLAR\n[Calibration]\nOrvel="
            + (orvel ? "1" : "0") + "\n" + LaneGeometry
            + "[LED]\nLEDType=0\nLimitVelocity=100000\n");
        station.close();
        ASSERT_TRUE(QDir(config.path()).mkpath("Corvanta"));
        QFile user(config.filePath("Corvanta/Gantrix.conf"));
        ASSERT_TRUE(user.open(QIODevice::WriteOnly));
        user.write("[V1.0]\nServerIP=127.0.0.1\nServerPort=" + QByteArray::number(host.port())
            + "\nLocalIP=127.0.0.1\nLocalPort=" + localPort + "\n" + options);
    }

    // Starts the headless station under remote control and reads the port
    // its command socket got.
    bool startLive()
    {
        live.setProcessEnvironment(env);
        live.setReadChannel(QProcess::StandardError);
        live.start(RemoteCli,
            { "live", "--workdir", work.path(), "--background", "synthetic", "--passages", "0",
                "--timeout", "280", "--remote" });
        const QByteArray marker = "remote control: commands on 127.0.0.1:";
        while (!liveErr.contains(marker) && live.waitForReadyRead(60000))
            liveErr += live.readAllStandardError();
        const qsizetype at = liveErr.indexOf(marker);
        if (at < 0)
            return false;
        const qsizetype end = liveErr.indexOf('\n', at);
        host.stationPort = liveErr.mid(at + marker.size(), end - at - marker.size()).toUShort();
        return host.stationPort != 0;
    }

    // Command 11 ends the station; its standard error is read to the end.
    void closeStation()
    {
        host.send(bytes({ 11 }));
        ASSERT_TRUE(live.waitForFinished(60000));
        liveErr += live.readAllStandardError();
        EXPECT_EQ(live.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(live.exitCode(), 0) << liveErr.data();
    }

    void TearDown() override
    {
        for (QProcess *p : { &live, &sim }) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(30000);
            }
        }
    }

    QTemporaryDir work;
    QTemporaryDir config;
    int port = 0, frontPort = 0;
    QProcessEnvironment env;
    RemoteLaneHost host;
    QProcess live;
    QProcess sim;
    QByteArray liveErr;
};

} // namespace

// The host starts the station, has the background taken, prepares and starts
// a measurement of an H11 truck, reads the passage's values from the status
// datagrams, saves it (result datagram and a "saved" line) and closes it.
TEST_F(RemoteLaneTest, TheLaneHostDrivesTheHeadlessStationThroughAPassage)
{
    const QString sample = TestData::path(
        QStringLiteral("passages/tractor_box_semitrailer/Datas/3/R20261213_101530$0.rec"));
    ASSERT_TRUE(QFile::exists(sample)) << qPrintable(sample);
    // With the lane's scale and axle sensor.
    writeSettings("0", true, "MeasureWeight=1\nCheckWeight=1\nCheckAxisDisatnce=1\n");
    // The lane plays vehicles without end: the first one the station is
    // armed for is measured, however long the commands take.
    sim.setProcessEnvironment(env);
    sim.start(RemoteCli,
        { "sim", sample, "--workdir", work.path(), "--empty-frames", "10", "--loop", "--gap-frames",
            "40", "--weight", "15230", "--axles", "1300,4900,6200,13800,15100,16400" });
    while (!sim.canReadLine() && sim.waitForReadyRead(30000)) { }
    ASSERT_TRUE(sim.canReadLine()) << sim.readAllStandardError().data();
    ASSERT_TRUE(startLive()) << liveErr.data();

    // Before anything: the station is idle, status code 1, no values.
    ASSERT_TRUE(host.statusWhere([](const QByteArray &) { return true; }));
    EXPECT_EQ(engineStatus(host.status), 1);
    EXPECT_EQ(statusCode(host.status), 1);
    EXPECT_EQ(host.status.mid(2), QByteArray(80, '\0'));

    host.send(bytes({ 3 }));
    ASSERT_TRUE(host.statusWhere([](const QByteArray &d) { return engineStatus(d) == 3; }));
    host.send(bytes({ 5 }));
    ASSERT_TRUE(host.statusWhere([](const QByteArray &d) { return engineStatus(d) == 6; }));
    host.send(bytes({ 6 }));
    ASSERT_TRUE(host.statusWhere([](const QByteArray &d) { return !serialNumber(d).isEmpty(); }));
    // No local database here: the serial number has no line code.
    const QByteArray serial = QDate::currentDate().toString("yyyyMMdd").toLatin1() + "0001";
    EXPECT_EQ(serialNumber(host.status), serial);
    EXPECT_EQ(engineStatus(host.status), 8);

    host.send(bytes({ 7, 'H', '1', '1', 1, 0 }));
    ASSERT_TRUE(host.statusWhere([](const QByteArray &d) { return engineStatus(d) == 9; }));
    ASSERT_TRUE(host.statusWhere([](const QByteArray &d) { return value(d, 22) > 0; }))
        << liveErr.data();
    EXPECT_EQ(statusCode(host.status), 1);
    EXPECT_EQ(serialNumber(host.status), serial);

    // The values are the passage's, as its JSON line gives them; an H11 truck
    // shows its fenders and cargo box (absolute values).
    live.setReadChannel(QProcess::StandardOutput);
    QJsonObject passage;
    while (passage.isEmpty() && (live.canReadLine() || live.waitForReadyRead(60000))) {
        while (live.canReadLine()) {
            const QJsonObject line = QJsonDocument::fromJson(live.readLine()).object();
            if (line["result"].toString() == "ok")
                passage = line;
        }
    }
    ASSERT_FALSE(passage.isEmpty());
    const std::pair<int, const char *> fields[]
        = { { 22, "length" }, { 26, "width" }, { 30, "height" }, { 34, "leftfender" },
              { 38, "rightfender" }, { 42, "cargoboxwidth" }, { 50, "cargoboxlength" } };
    for (const auto &[offset, name] : fields)
        EXPECT_EQ(value(host.status, offset), std::abs(passage[name].toInt())) << name;
    EXPECT_EQ(passage["weight"].toInt(), 15230);
    EXPECT_EQ(value(host.status, 54), 15230);
    const QJsonArray axleDistances = passage["axledistances"].toArray();
    ASSERT_EQ(axleDistances.size(), 4);
    EXPECT_GT(axleDistances[0].toInt(), 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(value(host.status, 58 + 4 * k), axleDistances[k].toInt()) << "axle " << k;
    // No cargo-box height is measured; bytes 74 to 81 are not set.
    for (int offset : { 46, 74, 78 })
        EXPECT_EQ(value(host.status, offset), 0) << "offset " << offset;
    // Nothing is sent as a result before the host saves it.
    EXPECT_TRUE(host.others.isEmpty());

    host.send(bytes({ 8 }));
    ASSERT_TRUE(host.statusWhere([](const QByteArray &d) { return statusCode(d) == 9; }));
    ASSERT_TRUE(host.others.size() == 1 || (host.take() && host.others.size() == 1));
    const auto text
        = [&](const char *name) { return QByteArray::number(std::abs(passage[name].toInt())); };
    const auto axle = [&](int k) { return QByteArray::number(axleDistances[k].toInt()); };
    EXPECT_EQ(host.others[0],
        "\x02W " + text("width") + " H " + text("height") + " L " + text("length")
            + " C 0 T 24000 B " + text("leftfender") + " XZJ " + axle(0) + " ZN 2 Z0 " + axle(0)
            + " Z1 " + axle(1) + " Z2 " + axle(2) + " Z3 " + axle(3)
            + " Z4 0 Z5 0 Z6 0 Z7 0 Z8 0 Z9 0\x03");

    closeStation();
    QJsonObject saved;
    for (const QByteArray &line : live.readAllStandardOutput().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.contains("saved"))
            saved = o;
    }
    EXPECT_EQ(saved["saved"].toString(), QString::fromLatin1(serial));
    EXPECT_EQ(saved["recordprefix"].toString(), passage["recordprefix"].toString());
    EXPECT_TRUE(liveErr.contains("the lane host ends the station")) << liveErr.data();
}

// Datagrams of another sender, malformed ones and the commands that only the
// window has are each logged and skipped; the host's next command is carried
// out, and only the host hears the status.
TEST_F(RemoteLaneTest, ForeignMalformedAndWindowOnlyDatagramsAreLoggedAndSkipped)
{
    writeSettings("0", false);
    ASSERT_TRUE(startLive()) << liveErr.data();
    RemoteLaneHost stranger;
    ASSERT_TRUE(stranger.bind("127.0.0.2"));
    stranger.stationPort = host.stationPort;

    struct Case {
        const char *name;
        RemoteLaneHost *from;
        QByteArray datagram;
        const char *logged;
    };
    const Case cases[] = {
        { "a stranger starts", &stranger, bytes({ 3 }), "datagram from 127.0.0.2 ignored" },
        { "a stranger closes", &stranger, bytes({ 11 }), "datagram from 127.0.0.2 ignored" },
        { "negative as a signed byte", &host, bytes({ 0x83 }),
            "datagram of 1 bytes ignored: unknown command -125" },
        { "below the range", &host, bytes({ 2 }),
            "datagram of 1 bytes ignored: unknown command 2" },
        { "above the range", &host, bytes({ 12, 3 }),
            "datagram of 2 bytes ignored: unknown command 12" },
        { "command 7 too short", &host, bytes({ 7, 'H', '1', '1', 1 }),
            "command 7 of 5 bytes; it needs 6" },
        { "no such inspection kind", &host, bytes({ 7, 'H', '1', '1', 9, 0 }),
            "command 7 ignored: inspection kind 9 or start axle 0 is not in the list" },
        { "no such start axle", &host, bytes({ 7, 'H', '1', '1', 0, 6 }),
            "command 7 ignored: inspection kind 0 or start axle 6 is not in the list" },
        { "previous stored record", &host, bytes({ 9 }),
            "command 9 ignored: stored records are shown by the station window only" },
        { "next stored record", &host, bytes({ 10 }),
            "command 10 ignored: stored records are shown by the station window only" },
        { "a flood of bytes", &host, QByteArray(3000, char(0xEE)),
            "datagram of 3000 bytes ignored: unknown command -18" },
    };
    for (const Case &c : cases)
        c.from->send(c.datagram);
    // A good command after them: a new measurement before the start, code 13.
    host.send(bytes({ 6 }));
    ASSERT_TRUE(host.statusWhere([](const QByteArray &d) { return statusCode(d) == 13; }));
    EXPECT_EQ(engineStatus(host.status), 1);
    EXPECT_TRUE(serialNumber(host.status).isEmpty());
    closeStation();
    for (const Case &c : cases)
        EXPECT_TRUE(liveErr.contains(c.logged)) << c.name << "\n" << liveErr.data();
    EXPECT_FALSE(liveErr.contains("系统启动中")) << liveErr.data();
    // The stranger heard nothing: status datagrams go to the host only.
    EXPECT_FALSE(stranger.socket.hasPendingDatagrams());
}

// A command port that is taken (the window listens there) ends the station
// with its own exit status, for the service to try again.
TEST_F(RemoteLaneTest, ATakenCommandPortEndsTheStation)
{
    QUdpSocket window;
    // Without address sharing: no other socket can take the port.
    ASSERT_TRUE(window.bind(QHostAddress::LocalHost, 0, QUdpSocket::DontShareAddress));
    writeSettings(QByteArray::number(window.localPort()), false);
    live.setProcessEnvironment(env);
    live.start(RemoteCli, { "live", "--workdir", work.path(), "--remote", "--timeout", "100" });
    ASSERT_TRUE(live.waitForFinished(60000));
    EXPECT_EQ(live.exitCode(), 7);
    EXPECT_TRUE(
        live.readAllStandardError().contains("the lane host's commands cannot be received"));
}

// A scanner dropped off the lane while the system runs: the host reads status
// code 15 while it is lost and 16 once it streams again.
TEST_F(RemoteLaneTest, ALostScannerAndItsReturnReachTheHost)
{
    const QString sample = TestData::path(
        QStringLiteral("passages/tractor_box_semitrailer/Datas/3/R20261213_101530$0.rec"));
    writeSettings("0", false);
    sim.setProcessEnvironment(env);
    sim.start(RemoteCli,
        { "sim", sample, "--workdir", work.path(), "--empty-frames", "40", "--loop", "--drop",
            "left:30:75" });
    while (!sim.canReadLine() && sim.waitForReadyRead(30000)) { }
    ASSERT_TRUE(sim.canReadLine()) << sim.readAllStandardError().data();
    ASSERT_TRUE(startLive()) << liveErr.data();

    host.send(bytes({ 3 }));
    ASSERT_TRUE(host.statusWhere([](const QByteArray &d) { return engineStatus(d) == 3; }));
    // 16 follows only 15: a host that read no status while the scanner was
    // lost still learns of the fault.
    ASSERT_TRUE(host.statusWhere([](const QByteArray &d) { return statusCode(d) >= 15; }))
        << liveErr.data();
    ASSERT_TRUE(host.statusWhere([](const QByteArray &d) { return statusCode(d) == 16; }))
        << liveErr.data();
    closeStation();
    EXPECT_TRUE(liveErr.contains("(left:")) << liveErr.data();
}

// The service is stopped (SIGTERM): the station leaves as on the close
// command, with exit status 0.
TEST_F(RemoteLaneTest, AStopSignalEndsTheStationCleanly)
{
    writeSettings("0", false);
    ASSERT_TRUE(startLive()) << liveErr.data();
    host.send(bytes({ 6 }));
    ASSERT_TRUE(host.statusWhere([](const QByteArray &d) { return statusCode(d) == 13; }));
    live.terminate();
    ASSERT_TRUE(live.waitForFinished(60000));
    liveErr += live.readAllStandardError();
    EXPECT_EQ(live.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(live.exitCode(), 0) << liveErr.data();
    EXPECT_TRUE(liveErr.contains("stopped by signal 15")) << liveErr.data();
}
