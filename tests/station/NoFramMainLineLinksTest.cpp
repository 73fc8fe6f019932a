// The window's links to the lane: a host that remote-controls it over UDP on
// the loopback, the result datagram, and the LED sign on a serial line.

#include "SignPeer.h"
#include "StationWindowFixture.h"

#include "acquisition/sign/RecordingLedSdk.h"
#include "acquisition/sign/SdkLedSign.h"
#include "records/SampleMeasurements.h"
#include "station/LedSign.h"
#include "station/ReportPages.h"

#include <QDate>
#include <QNetworkDatagram>
#include <QSqlQuery>
#include <QUdpSocket>
#include <QtEndian>

#include <initializer_list>

using namespace stationtest;

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(quint8(v)));
    return out;
}

bool writeStationFile(const QByteArray &text)
{
    QFile f("VUD4odorOreruv.ini");
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// The lane's host program: sends commands to the station and reads what the
// station sends back (status datagrams every 100 ms, the result datagram).
class LaneHost
{
public:
    bool bind(const char *address)
    {
        return socket.bind(QHostAddress(QString::fromLatin1(address)), 0);
    }
    quint16 port() const { return socket.localPort(); }
    void send(const QByteArray &datagram, quint16 stationPort)
    {
        socket.writeDatagram(datagram, QHostAddress::LocalHost, stationPort);
    }
    // Takes what arrived: the last status datagram and every other datagram.
    void drain()
    {
        while (socket.hasPendingDatagrams()) {
            const QByteArray d = socket.receiveDatagram().data();
            if (d.size() == 82) {
                status = d;
                ++statusCount;
            } else {
                others << d;
            }
        }
    }

    QUdpSocket socket;
    QByteArray status;
    int statusCount = 0;
    QList<QByteArray> others;
};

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

class RemoteHostTest : public StationWindowTest
{
public:
    void SetUp() override
    {
        StationWindowTest::SetUp();
        ASSERT_TRUE(host.bind("127.0.0.1"));
        UserSettings::setValue("V1.0/ServerIP", "127.0.0.1");
        UserSettings::setValue("V1.0/ServerPort", QString::number(host.port()));
        UserSettings::setValue("V1.0/LocalIP", "127.0.0.1");
        // The result datagram is on; no sign.
        ASSERT_TRUE(writeStationFile("[Calibration]\nOrvel=1\n[LED]\nLEDType=0\n"));
        open(true);
        auto *socket = window->findChild<QUdpSocket *>("commandSocket");
        ASSERT_NE(socket, nullptr);
        ASSERT_EQ(socket->state(), QAbstractSocket::BoundState);
        stationPort = socket->localPort();
    }

    void send(const QByteArray &datagram) { host.send(datagram, stationPort); }

    // Waits for a status datagram, sent after now, that satisfies the condition.
    bool statusWhere(const std::function<bool(const QByteArray &)> &condition)
    {
        host.drain();
        const int seen = host.statusCount;
        return waitFor([&] {
            host.drain();
            return host.statusCount > seen && condition(host.status);
        });
    }

    void typeJob()
    {
        child<QLineEdit>("le_plateNo")->setText(QString::fromUtf8("苏A12345"));
        child<QLineEdit>("le_VIN")->setText("LGAX3A1234F012345");
        child<QLineEdit>("le_VehicleOwner")->setText(QString::fromUtf8("运输公司"));
        child<QLineEdit>("le_length")->setText("12000");
        child<QLineEdit>("le_width")->setText("2500");
        child<QLineEdit>("le_height")->setText("4000");
    }

    LaneHost host;
    quint16 stationPort = 0;
};

} // namespace

// The host starts the station, has the background learned, prepares and starts
// a measurement, and saves the result, following it all in the status
// datagrams; the saved result also comes as the Orvel datagram.
TEST_F(RemoteHostTest, AHostDrivesAWholeMeasurementThroughCommandsThreeToEight)
{
    BoxWatcher boxes;
    // Before anything happened: status code 1 and no values.
    ASSERT_TRUE(statusWhere([](const QByteArray &) { return true; }));
    EXPECT_EQ(statusCode(host.status), 1);
    EXPECT_EQ(host.status.mid(2), QByteArray(80, '\0'));

    send(bytes({ 3 }));
    ASSERT_TRUE(statusWhere([](const QByteArray &d) { return engineStatus(d) == 3; }));
    EXPECT_TRUE(window->isSystemStarted());

    send(bytes({ 5 }));
    ASSERT_TRUE(statusWhere([](const QByteArray &d) { return engineStatus(d) == 5; }));
    fromAcquisitionThread([this] {
        left->finishLearning();
        right->finishLearning();
    });
    ASSERT_TRUE(statusWhere([](const QByteArray &d) { return engineStatus(d) == 6; }));
    ASSERT_TRUE(waitFor([this] { return window->isBackgroundReady(); }));

    send(bytes({ 6 }));
    ASSERT_TRUE(statusWhere([](const QByteArray &d) { return !serialNumber(d).isEmpty(); }));
    const QByteArray serial = "01" + QDate::currentDate().toString("yyyyMMdd").toLatin1() + "0001";
    EXPECT_EQ(serialNumber(host.status), serial);
    EXPECT_EQ(engineStatus(host.status), 8);

    // The job itself reaches the station by other ways; here it is typed in.
    typeJob();
    send(bytes({ 7, 'H', '1', '1', 1, 0 }));
    ASSERT_TRUE(statusWhere([](const QByteArray &d) { return engineStatus(d) == 9; }));
    EXPECT_EQ(child<QComboBox>("cb_VehicleType")->currentText(), "H11");
    EXPECT_EQ(child<QComboBox>("cb_CheckType")->currentIndex(), 1);

    // The vehicle passes: the scanners go to standby and the engine delivers.
    ASSERT_TRUE(QDir().mkpath("Datas/0"));
    window->engine().SetRecordPrefix("Datas/0/R20261213_101530$");
    fromAcquisitionThread([this] {
        left->setState(8);
        right->setState(8);
        emit window->engine().ScanComplete(12110, 2490, 3990, -598, 607, 2342, 6185, "R1");
    });
    ASSERT_TRUE(statusWhere([](const QByteArray &d) { return value(d, 22) == 12110; }));
    const std::pair<int, qint32> shown[] = { { 26, 2490 }, { 30, 3990 }, { 34, 598 }, { 38, 607 },
        { 42, 2342 }, { 46, 0 }, { 50, 6185 }, { 54, 0 }, { 58, 0 }, { 70, 0 } };
    for (const auto &[offset, v] : shown)
        EXPECT_EQ(value(host.status, offset), v) << "offset " << offset;
    EXPECT_EQ(engineStatus(host.status), 8);

    send(bytes({ 8 }));
    ASSERT_TRUE(statusWhere([](const QByteArray &d) { return statusCode(d) == 9; }));
    QSqlQuery row;
    ASSERT_TRUE(row.exec("select count(*) from MEASURE where id = '" + serial + "'"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toInt(), 1);
    ASSERT_EQ(host.others.size(), 1);
    EXPECT_EQ(host.others[0],
        "\x02W 2490 H 3990 L 12110 C 0 T 24000 B 598 XZJ 0 ZN 2 Z0 0 Z1 0 Z2 0 Z3 0 "
        "Z4 0 Z5 0 Z6 0 Z7 0 Z8 0 Z9 0\x03");

    send(bytes({ 4 }));
    ASSERT_TRUE(waitFor([this] { return !window->isSystemStarted(); }));
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes()[0].text.toStdString();
}

TEST_F(RemoteHostTest, CommandSevenSetsTheJobKindAndStartsMeasuring)
{
    startAndLearnBackground();
    click("tb_next");
    send(bytes({ 7, 0x48, 0x31, 0x31, 1, 0 }));
    ASSERT_TRUE(waitFor([this] { return window->engine().Status() == 9; }));
    EXPECT_EQ(child<QComboBox>("cb_VehicleType")->currentText(), "H11");
    EXPECT_EQ(window->bodyType(), 0);
    EXPECT_EQ(child<QComboBox>("cb_CheckType")->currentText(), QString::fromUtf8("新车"));
    EXPECT_EQ(
        child<QLabel>("lb_InfoLabel")->text(), QString::fromUtf8("系统测量中，请耐心等待..."));
}

// Datagrams from another address, of a wrong length or with an unknown
// command change nothing; the host's next good command is carried out.
TEST_F(RemoteHostTest, ForeignSendersAndBadDatagramsAreIgnored)
{
    LaneHost stranger;
    ASSERT_TRUE(stranger.bind("127.0.0.2"));
    stranger.send(bytes({ 3 }), stationPort);
    stranger.send(bytes({ 7, 'H', '1', '1', 1, 0 }), stationPort);
    const QByteArray bad[] = {
        bytes({ 0x83 }), // 3 + 128: negative as a signed byte
        bytes({ 2 }),
        bytes({ 12, 3 }),
        QByteArray(),
        bytes({ 7, 'H', '1', '1', 1 }), // too short for command 7
        bytes({ 7, 'H', '1', '1', 9, 0 }), // no such inspection kind
        QByteArray(3000, char(0xEE)),
    };
    for (const QByteArray &d : bad)
        send(d);
    // A good command after them: new measurement before the start, code 13.
    send(bytes({ 6 }));
    ASSERT_TRUE(statusWhere([](const QByteArray &d) { return statusCode(d) == 13; }));
    EXPECT_FALSE(window->isSystemStarted());
    EXPECT_TRUE(child<QComboBox>("cb_VehicleType")->currentText().isEmpty());
    EXPECT_EQ(window->engine().Status(), engineStatus(host.status));
    // The stranger heard nothing: status datagrams go to the host only.
    stranger.drain();
    EXPECT_EQ(stranger.statusCount, 0);
}

// Commands 9 and 10 step through the stored records (two sample rows), command
// 11 leaves the station the normal way.
TEST_F(RemoteHostTest, StoredRecordsAndClosingTheWindow)
{
    ASSERT_TRUE(testdata::insertSampleMeasurements());
    ReportPages::attach(window.get());
    startAndLearnBackground();
    child<QLineEdit>("le_Serialnumber")->clear();
    send(bytes({ 9 }));
    ASSERT_TRUE(
        statusWhere([](const QByteArray &d) { return serialNumber(d) == "WW2014071200002"; }));
    EXPECT_EQ(value(host.status, 22), 8995);
    send(bytes({ 9 }));
    ASSERT_TRUE(
        statusWhere([](const QByteArray &d) { return serialNumber(d) == "WW2014071200001"; }));
    send(bytes({ 10 }));
    ASSERT_TRUE(
        statusWhere([](const QByteArray &d) { return serialNumber(d) == "WW2014071200002"; }));

    send(bytes({ 11 }));
    ASSERT_TRUE(waitFor([this] { return !window->isVisible(); }));
    EXPECT_FALSE(window->isSystemStarted());
}

namespace {

// The window with its serial sign on a pseudo-terminal.
class SerialSignWindowTest : public StationWindowTest
{
public:
    void SetUp() override
    {
        StationWindowTest::SetUp();
        ASSERT_TRUE(peer.isValid());
        ASSERT_TRUE(
            writeStationFile("[LED]\nLEDType=2\nLEDPort=6\nLEDBaudrate=57600\n[Linux]\nCOM6="
                + peer.path().toLocal8Bit() + "\n"));
    }
    SignPeer peer;
};

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST_F(SerialSignWindowTest, TheSignFollowsTheWorkflow)
{
    BoxWatcher boxes(QMessageBox::Yes);
    NoFramMain &w = open();
    startAndLearnBackground();
    // The last vehicle's plate is not announced to the next driver; the plate
    // typed for this vehicle is.
    child<QLineEdit>("le_plateNo")->setText(u("苏A12345"));
    click("tb_next");
    child<QLineEdit>("le_plateNo")->setText(u("苏A67890"));
    child<QComboBox>("cb_VehicleType")->setEditText("H11");
    click("tb_Start");
    ASSERT_EQ(w.engine().Status(), 9);
    fromAcquisitionThread([&] {
        left->setState(8);
        right->setState(8);
        emit w.engine().ScanComplete(12110, 2490, 3990, 0, 0, 0, 0, "R1");
    });
    ASSERT_TRUE(waitFor([&] { return !child<QLineEdit>("le_length_m")->text().isEmpty(); }));
    fromAcquisitionThread([&] { emit w.engine().VehicleSpeedIsOverSpeed(); });
    ASSERT_TRUE(waitFor([&] { return boxes.boxes().size() == 1; }));
    EXPECT_TRUE(w.close());

    const QStringList expected = clearedSign()
        + QStringList { u("0:车辆尺寸测量系统"), u("32:   欢迎您！  ") } + clearedSign()
        + QStringList { u("0:请在停车线前停车"), u("32:测量即将开始,请等待测量指令") }
        + clearedSign() + QStringList { u("0:号牌苏A67890"), u("32:请注意控制车速!") }
        + clearedSign()
        + QStringList { u("0:  测量结果:  "), u("32:整车长:12110mm,宽:2490mm,高:3990mm.") }
        + clearedSign() + QStringList { u("0:  测量不成功:  "), u("32:超过限定车速") }
        + clearedSign() + QStringList { u("0:车辆尺寸测量系统"), u("32:   欢迎您！  ") };
    EXPECT_EQ(peer.receiveTexts(int(expected.size())), expected);
}

TEST_F(StationWindowTest, SdkSignShowsTheWorkflowTextsWithoutTheVendorLibrary)
{
    NoFramMain &w = open();
    auto *sign = w.findChild<LedSign *>("ledSign");
    ASSERT_NE(sign, nullptr);
    ASSERT_EQ(sign->type(), LedSign::SdkType);
    ASSERT_TRUE(sign->isSdkSignOpen());
    auto *screen = dynamic_cast<RecordingLedSdk *>(&sign->sdkSign()->sdk());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->shown(1), QStringList { u("车辆外廓尺寸自动测量系统\n欢迎使用！") });
    startAndLearnBackground();
    click("tb_next");
    EXPECT_EQ(screen->shown(1), QStringList { u("\n请在停车线前停车\n等待测量指令") });
    child<QComboBox>("cb_VehicleType")->setEditText("H11");
    click("tb_Start");
    EXPECT_EQ(screen->shown(1), QStringList { u("\n请控制车速!") });
    fromAcquisitionThread(
        [&] { emit w.engine().ScanComplete(4500, 1800, 1500, 0, 0, 0, 0, "R1"); });
    ASSERT_TRUE(waitFor([&] { return screen->shown(1).value(0).startsWith(u("整车长")); }));
    EXPECT_EQ(screen->shown(1), QStringList { u("整车长:4500mm,宽:1800mm,高:1500mm.") });
    EXPECT_FALSE(child<QLabel>("lb_InfoLabel")->text().startsWith("Led"));
}
