/*
 * Exercises cnComm against pseudo-terminals from PtyPeer, with SerialStation writing the station
 * file that maps COM numbers to device paths. Each test writes its mapping before calling open,
 * because open looks the port number up in that file. The tests cover the accepted port range,
 * name lookup through a SerialDevice pattern or an explicit COMn entry, exclusive use of a line,
 * parsing of settings texts and their conversion to termios flags, byte transfer both ways, a peer
 * that vanishes, and the receive callback fired from the monitor thread. What open and setLine
 * changed is read back from the peer's terminal settings.
 */
#include "PtyPeer.h"
#include "SerialStation.h"

#include "acquisition/serial/cnComm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>

namespace {

// Builds one station-file line: mapping(7, "/dev/pts/4") gives "COM7=/dev/pts/4\n". Tests join
// several of these into a single write.
QByteArray mapping(int port, const QString &path)
{
    return "COM" + QByteArray::number(port) + "=" + path.toLocal8Bit() + "\n";
}

TEST(cnCommOpen, PortNumbersOutsideOneTo1024FailWithoutTouchingTheDevice)
{
    // The line is preset to 1200 baud, so any open that reached the device would show up as the
    // 9600 that successful opens apply. Ports 0 and 1025 have explicit COM entries, so their
    // refusal comes from the range check and not from a missing mapping.
    SerialStation station;
    PtyPeer peer;
    ASSERT_TRUE(peer.isValid());
    // Every port number, even the invalid ones, maps to the same terminal; a
    // port that touched it would set it to 9600 baud.
    termios slow = peer.lineSettings();
    ::cfsetospeed(&slow, B1200);
    ASSERT_EQ(::tcsetattr(peer.slave(), TCSANOW, &slow), 0);
    station.write("SerialDevice=" + peer.path().toLocal8Bit() + "\n" + mapping(0, peer.path())
        + mapping(1025, peer.path()));
    // -1 and 100000 have no COM entry, but they still must not reach the terminal through the
    // SerialDevice line.
    for (int port : { 0, 1025, -1, 100000 }) {
        cnComm comm;
        EXPECT_FALSE(comm.open(port)) << port;
        EXPECT_FALSE(comm.isOpen());
        const termios line = peer.lineSettings();
        EXPECT_EQ(cfgetospeed(&line), speed_t(B1200)) << "port " << port << " touched the line";
    }
    // Ports 1 and 1024 have no COM entry either, so they open the terminal through the
    // SerialDevice line.
    for (int port : { 1, 1024 }) {
        cnComm comm;
        EXPECT_TRUE(comm.open(port)) << port;
        const termios line = peer.lineSettings();
        EXPECT_EQ(cfgetospeed(&line), speed_t(B9600));
        // Restores 1200 baud so that the 9600 seen for port 1024 proves that this open set it.
        ASSERT_EQ(::tcsetattr(peer.slave(), TCSANOW, &slow), 0);
        comm.close();
        EXPECT_FALSE(comm.isOpen());
    }
}

TEST(cnCommOpen, MapsPortNumbersThroughTheStationFile)
{
    SerialStation station;
    station.write("SerialDevice=/dev/gantrix-test-%1\nCOM5=/dev/gantrix-explicit\n");
    cnComm comm;
    // Neither device exists, so both opens fail, yet deviceName still reports the path that was
    // tried. For COM5 the explicit entry is used instead of the pattern.
    EXPECT_FALSE(comm.open(3));
    EXPECT_EQ(comm.deviceName(), "/dev/gantrix-test-3");
    EXPECT_FALSE(comm.open(5));
    EXPECT_EQ(comm.deviceName(), "/dev/gantrix-explicit");
}

TEST(cnCommOpen, SomethingThatIsNotASerialLineIsRefused)
{
    SerialStation station;
    // An empty regular file exists and can be opened, but it is not a serial line, so cnComm must
    // refuse it.
    QFile plain(station.path() + "/plain.txt");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    station.write(mapping(4, plain.fileName()));
    cnComm comm;
    EXPECT_FALSE(comm.open(4));
    EXPECT_FALSE(comm.isOpen());
}

TEST(cnCommOpen, TheLineIsExclusiveWhileOpenAndFreeAgainAfterClose)
{
    SerialStation station;
    PtyPeer peer;
    station.write(mapping(7, peer.path()));
    cnComm first;
    ASSERT_TRUE(first.open(7));
    cnComm second;
    // While first holds COM7, a second object cannot take the same device; after close it can.
    EXPECT_FALSE(second.open(7));
    first.close();
    EXPECT_TRUE(second.open(7));
    // Opening an open port again reopens it.
    EXPECT_TRUE(second.open(7));
}

TEST(cnCommSettings, SettingsTextsAreParsedOrRefused)
{
    struct Case {
        const char *text;
        bool ok;
        int baud = 0, dataBits = 0, parity = 0, stopBits = 0;
    };
    // Each text is "baud,data,parity,stop". Parity letters ignore case and spaces around fields
    // are allowed. A wrong field count, a non-numeric or negative baud, data bits outside 5–8, an
    // unknown or multi-letter parity, or stop bits other than 1, 1.5 and 2 are refused.
    const Case cases[] = {
        { "9600,8,n,1", true, 9600, 8, cnComm::NoParity, cnComm::OneStopBit },
        { "115200,8,N,1", true, 115200, 8, cnComm::NoParity, cnComm::OneStopBit },
        { "19200,7,e,2", true, 19200, 7, cnComm::EvenParity, cnComm::TwoStopBits },
        { "4800,5,o,1.5", true, 4800, 5, cnComm::OddParity, cnComm::OneAndHalfStopBits },
        { " 9600 , 8 , m , 1 ", true, 9600, 8, cnComm::MarkParity, cnComm::OneStopBit },
        { "9600,8,s,1", true, 9600, 8, cnComm::SpaceParity, cnComm::OneStopBit },
        { "", false },
        { "9600", false },
        { "9600,8,n", false },
        { "9600,8,n,1,1", false },
        { "fast,8,n,1", false },
        { "-9600,8,n,1", false },
        { "9600,9,n,1", false },
        { "9600,4,n,1", false },
        { "9600,8,x,1", false },
        { "9600,8,no,1", false },
        { "9600,8,n,3", false },
    };
    for (const Case &c : cases) {
        cnComm::LineSettings s;
        ASSERT_EQ(cnComm::parseSettings(c.text, s), c.ok) << c.text;
        // For a refused text only the return value is checked; s is not examined.
        if (!c.ok)
            continue;
        EXPECT_EQ(s.baud, c.baud) << c.text;
        EXPECT_EQ(s.dataBits, c.dataBits) << c.text;
        EXPECT_EQ(s.parity, c.parity) << c.text;
        EXPECT_EQ(s.stopBits, c.stopBits) << c.text;
    }
    cnComm::LineSettings unused;
    // A null text is refused just like the empty one.
    EXPECT_FALSE(cnComm::parseSettings(nullptr, unused));
}

TEST(cnCommSettings, TheLineCarriesTheSettings)
{
    SerialStation station;
    PtyPeer peer;
    station.write(mapping(2, peer.path()));
    cnComm comm;
    ASSERT_TRUE(comm.open(2, "115200,8,n,1"));
    termios t = peer.lineSettings();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & CSTOPB);

    // Speed and stop bits reach the terminal; a pseudo-terminal always keeps
    // 8 data bits without parity, so those are checked on the settings block.
    EXPECT_TRUE(comm.setLine(9600, 7, cnComm::EvenParity, cnComm::TwoStopBits));
    t = peer.lineSettings();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    // 12345 is not a termios speed, so setLine returns false and the line keeps 9600.
    EXPECT_FALSE(comm.setLine(12345, 8, cnComm::NoParity, cnComm::OneStopBit));
    t = peer.lineSettings();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600)) << "a refused change leaves the line alone";

    struct Case {
        int baud, dataBits, parity, stopBits;
        bool ok;
        speed_t speed = 0;
        tcflag_t size = 0;
        tcflag_t parityBits = 0;
        bool twoStops = false;
    };
    // Mark parity is PARENB|PARODD|CMSPAR and space parity is PARENB|CMSPAR. 1.5 stop bits expects
    // CSTOPB set, just like 2.
    const Case cases[] = {
        { 9600, 7, cnComm::EvenParity, cnComm::TwoStopBits, true, B9600, CS7, PARENB, true },
        { 38400, 8, cnComm::OddParity, cnComm::OneStopBit, true, B38400, CS8, PARENB | PARODD,
            false },
        { 57600, 6, cnComm::SpaceParity, cnComm::OneStopBit, true, B57600, CS6, PARENB | CMSPAR,
            false },
        { 1200, 5, cnComm::MarkParity, cnComm::OneAndHalfStopBits, true, B1200, CS5,
            PARENB | PARODD | CMSPAR, true },
        { 115200, 8, cnComm::NoParity, cnComm::OneStopBit, true, B115200, CS8, 0, false },
        { 12345, 8, cnComm::NoParity, cnComm::OneStopBit, false },
        { 9600, 9, cnComm::NoParity, cnComm::OneStopBit, false },
        { 9600, 4, cnComm::NoParity, cnComm::OneStopBit, false },
        { 9600, 8, 7, cnComm::OneStopBit, false },
        { 9600, 8, cnComm::NoParity, 3, false },
    };
    for (const Case &c : cases) {
        // The block starts at 300 baud with CS8|PARENB, so each case shows which bits lineTermios
        // sets and which it clears. For example, NoParity at 115200 must clear the preset PARENB.
        termios block {};
        ::cfsetospeed(&block, B300);
        block.c_cflag |= CS8 | PARENB;
        const termios before = block;
        ASSERT_EQ(cnComm::lineTermios(block, c.baud, c.dataBits, c.parity, c.stopBits), c.ok)
            << c.baud << " " << c.dataBits;
        if (!c.ok) {
            // A refused case must leave every byte of the block as it was.
            EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0);
            continue;
        }
        EXPECT_EQ(cfgetospeed(&block), c.speed) << c.baud;
        // Input and output speed are both set to the same value.
        EXPECT_EQ(cfgetispeed(&block), c.speed) << c.baud;
        EXPECT_EQ(block.c_cflag & CSIZE, c.size) << c.baud;
        EXPECT_EQ(block.c_cflag & (PARENB | PARODD | CMSPAR), c.parityBits) << c.baud;
        EXPECT_EQ(bool(block.c_cflag & CSTOPB), c.twoStops) << c.baud;
    }
    EXPECT_TRUE(comm.setBufferSize(10240, 4800));
    EXPECT_EQ(comm.inQueueSize(), 10240);
    EXPECT_EQ(comm.outQueueSize(), 4800);
    comm.close();
    // After close, both setters return false.
    EXPECT_FALSE(comm.setLine(9600, 8, cnComm::NoParity, cnComm::OneStopBit));
    EXPECT_FALSE(comm.setBufferSize(10, 10));
}

TEST(cnCommSettings, ABadSettingsTextFailsTheOpen)
{
    SerialStation station;
    PtyPeer peer;
    station.write(mapping(2, peer.path()));
    cnComm comm;
    EXPECT_FALSE(comm.open(2, "9600,8,q,1"));
    EXPECT_FALSE(comm.open(2, "300000,8,n,1"));
    // Two failed opens in a row leave the object closed, and the same object can still open with a
    // valid text.
    EXPECT_FALSE(comm.isOpen());
    EXPECT_TRUE(comm.open(2, "9600,8,n,1"));
}

TEST(cnCommTransfer, BytesTravelBothWaysAndReadsStopShortOfTheCapacity)
{
    SerialStation station;
    PtyPeer peer;
    station.write(mapping(9, peer.path()));
    cnComm comm;
    ASSERT_TRUE(comm.open(9));

    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    // With nothing queued, read returns 0 after its timeout and still writes a terminating NUL at
    // buffer[0].
    EXPECT_EQ(comm.read(buffer, sizeof buffer, 20), 0) << "nothing queued";
    EXPECT_EQ(buffer[0], '\0');

    // Binary bytes, NUL and the line-editing characters included, pass untouched.
    const QByteArray sent = QByteArray::fromHex("2000ff0d0a037f110413") + "abcdefghijklmnop";
    peer.send(sent);
    QByteArray got;
    // A read returns at most capacity − 1 bytes and puts a NUL after them. With 16 bytes that is
    // 15 per call, so the 26 bytes sent (10 from hex plus 16 letters) need at least two reads.
    ASSERT_TRUE(eventually([&] {
        const int n = comm.read(buffer, sizeof buffer, 20);
        EXPECT_LE(n, int(sizeof buffer) - 1);
        if (n > 0) {
            EXPECT_EQ(buffer[n], '\0');
            got.append(buffer, n);
        }
        return got.size() >= sent.size();
    }));
    EXPECT_EQ(got, sent);

    const QByteArray out = QByteArray::fromHex("01050000ff008c3a") + '\r' + '\n';
    EXPECT_EQ(comm.write(out.constData(), int(out.size())), int(out.size()));
    // receiveCount collects exactly out.size() bytes at the peer side.
    EXPECT_EQ(peer.receiveCount(out.size()), out);

    // A null buffer, a zero capacity and null write data each return 0.
    EXPECT_EQ(comm.read(nullptr, 10, 20), 0);
    EXPECT_EQ(comm.read(buffer, 0, 20), 0);
    EXPECT_EQ(comm.write(nullptr, 3), 0);
}

TEST(cnCommTransfer, AClosedPortReadsAndWritesNothing)
{
    // A never-opened object reads nothing but still clears buffer[0]; close on it is harmless.
    cnComm comm;
    char buffer[8] = "abc";
    EXPECT_EQ(comm.read(buffer, sizeof buffer, 20), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(comm.write("abc", 3), 0);
    EXPECT_FALSE(comm.waitForInput(5));
    comm.close();
}

TEST(cnCommTransfer, ALineThatDisappearsReportsNothingAndDoesNotBlock)
{
    SerialStation station;
    auto peer = std::make_unique<PtyPeer>();
    station.write(mapping(3, peer->path()));
    cnComm comm;
    ASSERT_TRUE(comm.open(3));
    peer->send("pending bytes");
    ASSERT_TRUE(comm.waitForInput(20000));
    // The peer is destroyed while its bytes are pending. The loop repeats read, write and wait 50
    // times to show that every call returns without blocking.
    peer.reset();

    char buffer[64];
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(comm.read(buffer, sizeof buffer, 20), 0);
        comm.write("x", 1);
        comm.waitForInput(5);
    }
    comm.close();
    EXPECT_FALSE(comm.isOpen());
}

TEST(cnCommMonitor, ReceivedCharactersAreNotifiedOnTheMonitorThread)
{
    SerialStation station;
    PtyPeer peer;
    station.write(mapping(6, peer.path()));
    for (int round = 0; round < 3; ++round) {
        cnComm comm;
        std::atomic<int> notifiedPort { 0 };
        comm.setReceiveNotification([&](int port) { notifiedPort.store(port); });
        ASSERT_TRUE(comm.open(6));
        peer.send("ping");
        // The callback receives the port number, here 6. The read that follows still gets all 4
        // bytes, so the notification does not consume them.
        EXPECT_TRUE(eventually([&] { return notifiedPort.load() == 6; }));
        char buffer[16];
        EXPECT_EQ(comm.read(buffer, sizeof buffer, 20), 4);
        // Closing ends the monitor and lets the port be opened again at once.
        comm.close();
    }
    // Passing false builds an object with no monitor: its callback is never called, while
    // waitForInput and read work as usual.
    cnComm withoutMonitor(false);
    std::atomic<bool> notified { false };
    withoutMonitor.setReceiveNotification([&](int) { notified.store(true); });
    ASSERT_TRUE(withoutMonitor.open(6));
    peer.send("pong");
    ASSERT_TRUE(withoutMonitor.waitForInput(20000));
    char buffer[16];
    EXPECT_TRUE(eventually([&] { return withoutMonitor.read(buffer, sizeof buffer, 20) > 0; }));
    EXPECT_FALSE(notified.load());
}

} // namespace
