/*
 * Tests OdsReader: the static parser nextDistance over a table of raw byte strings, the processor
 * choice of pinnedProcessor, and the live reader against a pseudo-terminal named in the station
 * file. Each live test writes the station file before initialize, then feeds bytes through the
 * PtyPeer and waits with eventually. Every live test stops the reader before its line and station
 * go out of scope, and it checks the distance, the port state and the station clock that the
 * reader's thread owns.
 */
#include "PtyPeer.h"
#include "SerialStation.h"

#include "acquisition/serial/OdsReader.h"
#include "acquisition/serial/StationClock.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include <sys/ioctl.h>

namespace {

// Builds one [Linux] mapping line, such as "COM4=<pty path>\n" for port 4; the reader's tests use
// port 2 unless a test passes another.
QByteArray odsStation(const PtyPeer &pty, int port = 2)
{
    return "COM" + QByteArray::number(port) + "=" + pty.path().toLocal8Bit() + "\n";
}

TEST(OdsReading, DecimalReadingsAndTheLinearContinuation)
{
    struct Case {
        QByteArray text;
        int previous, beforePrevious;
        bool counts;
        int distance;
    };
    // Short reads extrapolate from the last two readings: previous 1300, before 1234 gives 1300 +
    // 66 = 1366, and 20000 after 20100 gives 19900. The last case overflows (2000000000 +
    // 4000000000) and is expected to clamp to INT_MAX.
    const Case cases[] = {
        { "01234\r\n", 0, 0, true, 1234 },
        { "29870\r\n", 1234, 0, true, 29870 },
        { " +4567mm\r\n", 0, 0, true, 4567 },
        { "-0250\r\n", 0, 0, true, -250 },
        { "abcdef", 0, 0, true, 0 },
        { "99999999999999\r\n", 0, 0, true, INT_MAX },
        { "123\r\n", 1300, 1234, true, 1366 },
        { "12345", 1300, 1234, true, 1366 },
        { "1234\r", 20000, 20100, true, 19900 },
        { QByteArray("\0\0\0\0\0\0\0", 7), 500, 400, true, 600 },
        { QByteArray("0\0"
                     "12345\r\n",
              8),
            500, 400, true, 600 },
        { "12\r\n", 1300, 1234, false, 0 },
        { "", 1300, 1234, false, 0 },
        { "00\r\n\r", 2000000000, -2000000000, true, INT_MAX },
    };
    for (const Case &c : cases) {
        // The -1 is only a seed; it is compared only when the call reports a reading.
        int distance = -1;
        ASSERT_EQ(OdsReader::nextDistance(c.text.constData(), int(c.text.size()), c.previous,
                      c.beforePrevious, distance),
            c.counts)
            << c.text.toHex().constData();
        if (c.counts) {
            EXPECT_EQ(distance, c.distance) << c.text.toHex().constData();
        }
    }
}

TEST(OdsReading, TheReaderThreadIsPinnedOnlyOnFourOrEightProcessors)
{
    // Per these cases, the highest processor number on eight or four processors, and -1 for any
    // other count.
    EXPECT_EQ(OdsReader::pinnedProcessor(8), 7);
    EXPECT_EQ(OdsReader::pinnedProcessor(4), 3);
    for (unsigned n : { 0u, 1u, 2u, 6u, 12u, 16u })
        EXPECT_EQ(OdsReader::pinnedProcessor(n), -1) << n;
}

TEST(OdsReader, ReadsTheSensorsDistancesOnItsLine)
{
    SerialStation station;
    PtyPeer pty;
    station.write(odsStation(pty, 4), "[ODS]\nComPort=4\nBaudrate=57600\n");
    OdsReader ods;
    ASSERT_TRUE(ods.initialize());
    EXPECT_TRUE(ods.isOpen());
    const termios line = pty.lineSettings();
    EXPECT_EQ(cfgetospeed(&line), speed_t(B57600));

    struct Step {
        QByteArray sent;
        int expected;
    };
    // Each reading is taken before the next one is sent. A read of four bytes
    // or fewer is no reading; one of five characters or fewer continues the
    // last two readings.
    const Step steps[] = {
        { "01234\r\n", 1234 },
        { "01300\r\n", 1300 },
        { "123\r\n", 1366 },
        { "12\r\n", 1366 },
        { "5\r\n\r\n", 1432 },
        { "28000\r\n", 28000 },
    };
    for (const Step &s : steps) {
        pty.send(s.sent);
        // A read of four bytes or fewer changes nothing, so there is no value to poll for.
        // FIONREAD on the slave reaching zero shows the reader drained the bytes, and the pause
        // lets it finish handling them.
        if (s.sent.size() <= 4) {
            // Nothing to wait for: make sure the bytes were taken.
            ASSERT_TRUE(eventually([&] {
                int queued = 0;
                ::ioctl(pty.slave(), FIONREAD, &queued);
                return queued == 0;
            }));
            ::usleep(100000);
            // The five-byte "5\r\n\r\n" is handled below, not here: it continues 1300 and 1366 to
            // 1432.
            EXPECT_EQ(ods.currentDistance(), s.expected);
            continue;
        }
        EXPECT_TRUE(eventually([&] { return ods.currentDistance() == s.expected; }))
            << s.sent.constData() << " gave " << ods.currentDistance();
    }
    ods.stop();
    EXPECT_FALSE(ods.isOpen()) << "the thread closes the port when it ends";
    // Stopping keeps the last reading.
    EXPECT_EQ(ods.currentDistance(), 28000);
}

TEST(OdsReader, AMissingLineFailsTheInitialisation)
{
    SerialStation station;
    // The path does not exist, so opening the line fails.
    station.write("COM2=/dev/gantrix-no-ods\n");
    OdsReader ods;
    EXPECT_FALSE(ods.initialize());
    EXPECT_FALSE(ods.isOpen());
    ods.stop();
}

TEST(OdsReader, ItsThreadOwnsTheStationClockWhileItRuns)
{
    SerialStation station;
    PtyPeer pty;
    station.write(odsStation(pty));
    double earlier = 0.0;
    {
        // A clock that lives 1.5 s gives a reference time larger than the one the reader's fresh
        // clock reports.
        StationClock first;
        ::usleep(1500000);
        earlier = StationClock::now();
    }
    ASSERT_FALSE(StationClock::exists());
    ASSERT_GE(earlier, 1.5);

    OdsReader ods;
    ASSERT_TRUE(ods.initialize());
    ASSERT_TRUE(eventually([] { return StationClock::exists(); }));
    // Time stamps now count from the reader thread's start.
    EXPECT_LT(StationClock::now(), earlier);
    ods.stop();
    EXPECT_FALSE(StationClock::exists());
    // Without a clock, time goes on from the last zero point and never jumps back.
    const double a = StationClock::now();
    const double b = StationClock::now();
    EXPECT_LE(a, b);
}

TEST(OdsReader, ALineThatDisappearsDoesNotHoldUpTheStop)
{
    SerialStation station;
    auto pty = std::make_unique<PtyPeer>();
    station.write(odsStation(*pty));
    OdsReader ods;
    ASSERT_TRUE(ods.initialize());
    pty->send("01500\r\n");
    ASSERT_TRUE(eventually([&] { return ods.currentDistance() == 1500; }));
    // The line hangs up under the running reader; the last reading must survive and stop must
    // still return.
    pty.reset();
    ::usleep(100000);
    EXPECT_EQ(ods.currentDistance(), 1500);
    ods.stop();
    // A second initialisation replaces the first reader.
    PtyPeer again;
    station.write(odsStation(again));
    // initialize after stop on the same object must open the new line.
    ASSERT_TRUE(ods.initialize());
    again.send("02500\r\n");
    EXPECT_TRUE(eventually([&] { return ods.currentDistance() == 2500; }));
}

} // namespace
