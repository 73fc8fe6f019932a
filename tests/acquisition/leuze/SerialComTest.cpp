/*
 * Tests the serial line wrapper against a pseudo-terminal: SerialCom opens the device end by its
 * path, and the test plays the scanner by writing and reading the controlling end directly. The
 * cases check raw eight-bit, no-parity, one-stop-bit line settings read back from the terminal,
 * that every byte value passes both ways, failures for a closed or missing port and an unusable
 * rate, mapping of COM names through the station file, the ASCII remote protocol carried over the
 * line, and a hang-up ending a pending receive.
 */
#include "acquisition/leuze/SerialCom.h"
#include "acquisition/leuze/AsciiRemoteProtocol.h"

#include "LoopbackPeer.h"
#include "TelegramBuilder.h"
#include "engine/WorkingDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <future>
#include <thread>

using Leuze::SerialCom;
using Leuze::ROD4::AsciiRemoteProtocol;
using namespace LinkTest;

namespace {

// A pseudo-terminal pair: the device end is the scanner's serial line as the
// station sees it, the controlling end plays the scanner.
class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        int slave = -1;
        char name[256] = {};
        // Only the device name of the slave end is kept; its descriptor is closed at once, since
        // SerialCom opens the device again by path. If openpty fails, m_master stays -1 and
        // isValid() is false.
        if (::openpty(&m_master, &slave, name, nullptr, nullptr) == 0) {
            m_device = QString::fromLocal8Bit(name);
            ::close(slave);
        }
    }
    ~PseudoTerminal() { hangUp(); }

    QString device() const { return m_device; }
    bool isValid() const { return m_master >= 0; }

    void send(const QByteArray &bytes) const
    {
        // A short or failed write fails the assertion; in this void method the ASSERT only leaves
        // send().
        ASSERT_EQ(::write(m_master, bytes.constData(), std::size_t(bytes.size())), bytes.size());
    }

    // Collects up to count bytes, waiting at most waitMs for each chunk; it returns fewer bytes
    // when a wait times out or the read ends.
    QByteArray receive(int count, int waitMs = WaitMs) const
    {
        QByteArray bytes;
        while (bytes.size() < count) {
            pollfd fd { m_master, POLLIN, 0 };
            // poll() returning 0 on time-out or -1 on error ends the collection.
            if (::poll(&fd, 1, waitMs) != 1)
                break;
            char chunk[512];
            const ssize_t n = ::read(m_master, chunk, sizeof chunk);
            if (n <= 0)
                break;
            bytes.append(chunk, n);
        }
        return bytes;
    }

    // Closing the controlling end hangs up the line for the device side; the hang-up test depends
    // on this.
    void hangUp()
    {
        if (m_master >= 0) {
            ::close(m_master);
            m_master = -1;
        }
    }

private:
    int m_master = -1;
    QString m_device;
};

// The line settings the device end carries now.
termios lineSettings(const QString &device)
{
    termios settings {};
    // O_NOCTTY keeps the terminal from becoming the controlling terminal and O_NONBLOCK keeps
    // open() from waiting; tcgetattr on this second descriptor sees the settings SerialCom made,
    // because they belong to the terminal. If open() fails, the zeroed struct is returned.
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        ::tcgetattr(fd, &settings);
        ::close(fd);
    }
    return settings;
}

} // namespace

TEST(SerialCom, OpensTheLineRawEightNoneOne)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.isValid());
    SerialCom com;
    // Without setBaudRate() the rate is 115200.
    EXPECT_EQ(com.baudRate(), 115200);
    com.setPortName(pty.device());
    com.setBaudRate(57600);
    com.open();
    ASSERT_TRUE(com.isOpen());

    const termios settings = lineSettings(pty.device());
    EXPECT_EQ(cfgetispeed(&settings), speed_t(B57600));
    EXPECT_EQ(cfgetospeed(&settings), speed_t(B57600));
    // The checks below demand eight data bits, no parity, one stop bit, no hardware or software
    // flow control, no CR translation or bit stripping, no canonical mode, echo or signals, and no
    // output processing.
    EXPECT_EQ(settings.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(settings.c_oflag & OPOST, 0u);

    // Every byte value passes unchanged both ways, control bytes included.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    EXPECT_EQ(com.write(all.constData(), int(all.size())), 256);
    EXPECT_EQ(pty.receive(256), all);

    char buffer[512];
    // A read with nothing pending returns 0 at once instead of blocking.
    EXPECT_EQ(com.read(buffer, sizeof buffer), 0) << "nothing has arrived";
    pty.send(all);
    QByteArray received;
    while (received.size() < 256 && com.waitForReadyRead(WaitMs)) {
        // Asking for 100 bytes at a time checks that read() never returns more than it was asked
        // for.
        const int n = com.read(buffer, 100);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 100);
        received.append(buffer, n);
    }
    EXPECT_EQ(received, all);
}

TEST(SerialCom, AClosedOrMissingPortFailsItsTransfers)
{
    SerialCom com;
    char buffer[8];
    // A port that was never opened returns -1 for both read and write.
    EXPECT_EQ(com.read(buffer, sizeof buffer), -1);
    EXPECT_EQ(com.write("M+", 2), -1);

    // Nothing to open, a device that does not exist, a rate the line cannot take.
    com.open();
    EXPECT_FALSE(com.isOpen());
    com.setPortName("/dev/does-not-exist-gantrix");
    com.open();
    EXPECT_FALSE(com.isOpen());

    PseudoTerminal pty;
    com.setPortName(pty.device());
    // 12345 is not a rate the line accepts, so open() fails even on a valid device.
    com.setBaudRate(12345);
    com.open();
    EXPECT_FALSE(com.isOpen());
    com.setBaudRate(115200);
    // A null name leaves the earlier port name in place.
    com.setPortName(static_cast<const char *>(nullptr)); // ignored
    EXPECT_EQ(com.portName(), pty.device());
    com.open();
    EXPECT_TRUE(com.isOpen());
    com.close();
    EXPECT_FALSE(com.isOpen());
    EXPECT_EQ(com.read(buffer, sizeof buffer), -1);
}

TEST(SerialCom, PortNamesMapThroughTheStationsSerialDevices)
{
    WorkingDirectory dir;
    PseudoTerminal pty;
    // The station file maps COM7 straight to the pty and gives the pattern /dev/ttyUSB%1 for other
    // COM numbers.
    dir.writeStationFile(
        "[Linux]\nCOM7=" + pty.device().toLocal8Bit() + "\nSerialDevice=/dev/ttyUSB%1\n");
    struct Case {
        QString name;
        QString device;
    } cases[] = {
        { "COM7", pty.device() },
        { "com7", pty.device() },
        { "\\\\.\\COM7", pty.device() },
        { "COM2", "/dev/ttyUSB2" },
        { "/dev/ttyACM0", "/dev/ttyACM0" },
        { "COM", "COM" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(SerialCom::devicePath(c.name), c.device) << qPrintable(c.name);

    SerialCom com;
    com.setPortName("COM7");
    com.open();
    ASSERT_TRUE(com.isOpen());
    EXPECT_EQ(com.write("\x02M-\x03", 4), 4);
    EXPECT_EQ(pty.receive(4), "\x02M-\x03");

    dir.writeStationFile("");
    // With an empty station file, COM1 becomes /dev/ttyS0.
    EXPECT_EQ(SerialCom::devicePath("COM1"), "/dev/ttyS0");
}

TEST(SerialCom, CarriesTheRemoteProtocol)
{
    PseudoTerminal pty;
    SerialCom com;
    com.setPortName(pty.device());
    com.open();
    ASSERT_TRUE(com.isOpen());
    AsciiRemoteProtocol protocol;
    protocol.setConnection(&com);
    protocol.setReceiveTimeout(WaitMs);

    EXPECT_TRUE(protocol.sendCS(1, 265, 500, 0, 0));
    // 18 bytes: 0x02, the 16 characters of the command, then 0x03.
    EXPECT_EQ(pty.receive(18),
        "\x02"
        "CS 1 265 500 0 0\x03");

    // Noise, then a telegram in pieces while the receive waits.
    const QByteArray text = polarText(77, 1, { 1000, 2000, 3000 });
    // The noise before STX must be skipped, and the telegram arrives in two pieces 30 ms apart
    // while receiveTelegram() waits.
    std::thread scanner([&] {
        pty.send("\xff\x00noise");
        pty.send(STX + text.left(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pty.send(text.mid(10) + ETX);
    });
    QByteArray telegram;
    const bool received = protocol.receiveTelegram(telegram);
    scanner.join();
    ASSERT_TRUE(received);
    // The telegram comes back without its STX and ETX.
    EXPECT_EQ(telegram, text);
}

TEST(SerialCom, ALineThatHangsUpMidTelegramEndsTheReceive)
{
    PseudoTerminal pty;
    SerialCom com;
    com.setPortName(pty.device());
    com.open();
    ASSERT_TRUE(com.isOpen());
    AsciiRemoteProtocol protocol;
    protocol.setConnection(&com);
    protocol.setReceiveTimeout(10 * 60 * 1000);

    pty.send(STX + QByteArray("0000000001 001 0"));
    // The partial telegram is already waiting when the receive starts, so the decoder is blocked
    // in the middle of it.
    ASSERT_TRUE(com.waitForReadyRead(WaitMs));
    auto receive = std::async(std::launch::async, [&] {
        QByteArray telegram;
        return protocol.receiveTelegram(telegram);
    });
    // The 50 ms pause lets the receive block before the line is hung up.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pty.hangUp();
    // With a ten-minute time-out, only the hang-up can end the receive within WaitMs.
    ASSERT_EQ(receive.wait_for(std::chrono::milliseconds(WaitMs)), std::future_status::ready);
    EXPECT_FALSE(receive.get());
}
