/*
 * Tests LightCurtainReader against a curtain simulated on a pseudo-terminal that SerialStation
 * maps to a COM port. The start-up tests check the three Modbus frames sent twenty times each at
 * 9600 baud, and the result code for a curtain that answers, stays silent, sends only noise, or
 * whose port cannot be opened. The passage tests start the reader, stream numbered messages, and
 * read back the Pin.rec record it writes, one tab-separated line of time, front distance and beam
 * pattern per message. They also cover late reads, noise, hang-ups, records opened and closed
 * while writing, reset and restart.
 */
#include "PtyPeer.h"
#include "SerialStation.h"

#include "acquisition/ROD4ScannerFront.h"
#include "acquisition/serial/LightCurtainReader.h"
#include "acquisition/serial/StationClock.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The three start-up frames byte for byte, CRC included, as the curtain expects them.
const QByteArray registerFrame
    = QByteArray::fromHex("011000480008100102030405060708090a0b0c0d0e0f106080");
const QByteArray rangeFrame = QByteArray::fromHex("0110008400020406000000fab4");
const QByteArray coilFrame = QByteArray::fromHex("01050000ff008c3a");
// The curtain peer waits for exactly this many bytes before it answers: each frame twenty times,
// in the order compared below.
const qsizetype startupBytes = 20 * (registerFrame.size() + rangeFrame.size() + coilFrame.size());

// A front scanner whose distance comes from outside, as from a SICK or RSL 430 driver.
class TestFront : public ROD4ScannerFront
{
public:
    void setDistance(int distance)
    {
        // The state is set to 9 only around the SickLMSScanning call and then put back, so the
        // distance is set whatever state the test gave the front.
        const int state = this->state();
        setState(9);
        SickLMSScanning(distance);
        setState(state);
    }
};

QByteArray curtainMessage(const QByteArray &beams)
{
    QByteArray m = QByteArray(1, 0x20) + QByteArray::fromHex("010c") + beams;
    // Filler 0x33 pads the message to the 34 bytes the reader expects.
    m += QByteArray(34 - m.size(), char(0x33));
    return m;
}

QByteArray beamsNumbered(int n)
{
    QByteArray b(12, char(0xFF));
    // Numbers each message in its first and last beam byte: n = 300 gives 0x80 | 0x2C = 0xAC and
    // 300 >> 7 = 2. The top bit keeps byte 0 from equalling the 0x20 delimiter, and byte 11 stays
    // below 0x20 for n under 4096.
    b[0] = char(0x80 | (n & 0x7F));
    b[11] = char(n >> 7);
    return b;
}

QByteArray readerBits(const QByteArray &bytes)
{
    QByteArray text;
    for (char c : bytes)
        text += QByteArray::number(quint8(c), 2).rightJustified(8, '0');
    return text;
}

// A curtain on a pseudo-terminal: after the start-up it streams messages until
// told to stop.
class CurtainPeer
{
public:
    // With answers false the peer only takes in the start-up and never sends a message.
    explicit CurtainPeer(bool answers)
        : m_answers(answers)
    { }
    ~CurtainPeer() { finish(); }

    void run(const QByteArray &beams)
    {
        m_thread = std::thread([this, beams] {
            // receiveCount waits up to 20 seconds for the whole start-up, then a message goes out
            // every 10 ms until finish.
            m_startup = m_pty.receiveCount(startupBytes, 20000);
            while (m_answers && !m_stop.load()) {
                m_pty.send(curtainMessage(beams));
                ::usleep(10000);
            }
        });
    }
    void finish()
    {
        // m_stop is atomic because the peer thread reads it; the join ensures the thread no longer
        // uses m_pty or m_startup, and the destructor calls this so a failed assertion leaves no
        // thread running.
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    PtyPeer &pty() { return m_pty; }
    QByteArray startup() const { return m_startup; }

private:
    PtyPeer m_pty;
    bool m_answers;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
    // Written on the peer thread, read through startup() only after finish has joined it.
    QByteArray m_startup;
};

QByteArray curtainStation(const PtyPeer &pty)
{
    // The tests that give the station file no second text expect the reader to find the curtain on
    // COM7.
    return "COM7=" + pty.path().toLocal8Bit() + "\n";
}

TEST(LightCurtainFrames, StartupFramesCarryTheirModbusCrcs)
{
    const QList<QByteArray> frames = LightCurtainReader::startupFrames();
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[0].toHex(), registerFrame.toHex());
    EXPECT_EQ(frames[1].toHex(), rangeFrame.toHex());
    EXPECT_EQ(frames[2].toHex(), coilFrame.toHex());
    // The CRC-16/Modbus check value.
    EXPECT_EQ(LightCurtainReader::modbusCrc("123456789"), 0x4B37);
    // chopped(2) drops the CRC; 0x8060 is stored low byte first, so the frame ends in 60 80.
    EXPECT_EQ(LightCurtainReader::modbusCrc(registerFrame.chopped(2)), 0x8060);
}

TEST(LightCurtainInitialize, SendsTheStartupAndIsReadyWhenTheCurtainTalks)
{
    SerialStation station;
    CurtainPeer peer(true);
    station.write(curtainStation(peer.pty()));
    const QByteArray beams = QByteArray::fromHex("0f0f0f0f00ff00ff12345678");
    peer.run(beams);

    LightCurtainReader reader;
    EXPECT_EQ(reader.initialize(), LightCurtainReader::Ready);
    peer.finish();
    // The beam pattern comes from the first message, with the default twelve rays giving 96
    // characters.
    EXPECT_FALSE(reader.isRunning()) << "the test run ends with the initialisation";
    EXPECT_EQ(reader.beamPattern(), readerBits(beams));
    EXPECT_EQ(reader.numberOfRays(), 12);

    const QByteArray startup = peer.startup();
    ASSERT_EQ(startup.size(), startupBytes);
    EXPECT_EQ(
        startup, registerFrame.repeated(20) + rangeFrame.repeated(20) + coilFrame.repeated(20));
    // The line settings the reader left on the pty show it opened the port at 9600 baud.
    const termios line = peer.pty().lineSettings();
    EXPECT_EQ(cfgetospeed(&line), speed_t(B9600));
}

TEST(LightCurtainInitialize, ACurtainThatNeverAnswersGivesNoData)
{
    SerialStation station;
    CurtainPeer peer(false);
    station.write(curtainStation(peer.pty()));
    peer.run({});
    LightCurtainReader reader;
    EXPECT_EQ(reader.initialize(), LightCurtainReader::NoData);
    peer.finish();
    // The whole start-up is still sent before the reader gives up.
    EXPECT_EQ(peer.startup().size(), startupBytes);
    EXPECT_TRUE(reader.beamPattern().isEmpty());
}

TEST(LightCurtainInitialize, GarbageOnlyGivesNoData)
{
    SerialStation station;
    PtyPeer pty;
    station.write(curtainStation(pty));
    std::atomic<bool> stop { false };
    std::thread noise([&] {
        // Fixed-seed linear congruential generator, so each run sends the same noise; any 0x20 it
        // makes becomes 0x21.
        quint32 x = 12345;
        while (!stop.load()) {
            QByteArray junk;
            for (int i = 0; i < 50; ++i) {
                x = x * 1103515245u + 12345u;
                // Noise that never holds two delimiters 34 bytes apart.
                const char byte = char((x >> 16) & 0xFF);
                junk += byte == 0x20 ? char(0x21) : byte;
            }
            // One delimiter every 50 bytes: never two 34 bytes apart.
            junk[10] = 0x20;
            pty.send(junk);
            ::usleep(5000);
        }
    });
    LightCurtainReader reader;
    const int result = reader.initialize();
    stop.store(true);
    noise.join();
    EXPECT_EQ(result, LightCurtainReader::NoData);
}

TEST(LightCurtainInitialize, APortThatCannotBeOpenedIsReported)
{
    SerialStation station;
    // No such device: start fails too, and stop and shutdown must still return on a reader that
    // never opened its port.
    station.write("COM7=/dev/gantrix-no-such-line\n");
    LightCurtainReader reader;
    EXPECT_EQ(reader.initialize(), LightCurtainReader::PortNotOpened);
    EXPECT_FALSE(reader.start());
    reader.stop();
    reader.shutdown();
}

TEST(LightCurtainInitialize, ThePortAndBeamCountComeFromTheStationFile)
{
    SerialStation station;
    PtyPeer pty;
    // The [CML] section moves the curtain to COM12 and cuts the beam count to two.
    station.write("COM12=" + pty.path().toLocal8Bit() + "\n", "[CML]\nComPort=12\nNumberOfRay=2\n");
    std::atomic<bool> stop { false };
    std::thread curtain([&] {
        while (!stop.load()) {
            // With two rays only a5 and 5a count: 10100101 then 01011010, sixteen characters.
            pty.send(curtainMessage(QByteArray::fromHex("a55a000000000000000000000000")));
            ::usleep(10000);
        }
    });
    LightCurtainReader reader;
    const int result = reader.initialize();
    stop.store(true);
    curtain.join();
    EXPECT_EQ(result, LightCurtainReader::Ready);
    EXPECT_EQ(reader.numberOfRays(), 2);
    EXPECT_EQ(reader.beamPattern(), "1010010101011010");
}

class LightCurtainPassage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        station.write(curtainStation(pty));
        reader.setFrontScanner(&front);
        // Every line written before a test changes the front carries distance 23456.
        front.setState(9);
        front.setDistance(23456);
    }

    // Streams numbered messages; returns the patterns sent.
    QList<QByteArray> stream(int first, int count)
    {
        QList<QByteArray> sent;
        for (int i = first; i < first + count; ++i) {
            sent << readerBits(beamsNumbered(i));
            pty.send(curtainMessage(beamsNumbered(i)));
            ::usleep(3000);
        }
        // The trailing delimiter completes the last message so the reader reports it.
        pty.send(QByteArray(1, 0x20));
        return sent;
    }

    SerialStation station;
    PtyPeer pty;
    TestFront front;
    LightCurtainReader reader;
};

TEST_F(LightCurtainPassage, WritesOneLinePerMessageWithTimeAndFrontDistance)
{
    ASSERT_TRUE(reader.start());
    const double before = StationClock::now();
    // Doubled slashes resolve as single ones on the file system, and the reader appends Pin.rec,
    // giving the path opened below.
    reader.openRecord("Datas//3//R20261213_101530$");
    const QList<QByteArray> sent = stream(0, 40);
    ASSERT_TRUE(eventually([&] { return reader.beamPattern() == sent.last(); }));
    reader.closeRecord();
    const double after = StationClock::now();
    EXPECT_EQ(reader.currentDistance(), 23456);

    QFile pin("Datas/3/R20261213_101530$Pin.rec");
    ASSERT_TRUE(pin.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = pin.readAll().split('\n');
    ASSERT_GT(lines.size(), 2);
    EXPECT_TRUE(lines.last().isEmpty()) << "the record ends with a line end";
    qsizetype next = 0;
    double lastTime = before;
    for (const QByteArray &line : lines.mid(0, lines.size() - 1)) {
        const QList<QByteArray> fields = line.split('\t');
        ASSERT_EQ(fields.size(), 3) << line.constData();
        const double time = fields[0].toDouble();
        // Times may not go back by more than 1 ms, nor pass the clock taken after the record
        // closed.
        EXPECT_GE(time, lastTime - 0.001);
        EXPECT_LE(time, after + 0.001);
        lastTime = time;
        // Three decimals: "12.345" has size 6 and its point at index 2, a difference of 4.
        EXPECT_EQ(fields[0].size() - fields[0].indexOf('.'), 4) << "milliseconds";
        EXPECT_EQ(fields[1], "23456");
        ASSERT_EQ(fields[2].size(), 96);
        // Lines may skip messages but must follow the order they were sent in.
        while (next < sent.size() && sent[next] != fields[2])
            ++next;
        ASSERT_LT(next, sent.size()) << "pattern not sent or out of order";
        ++next;
    }
    EXPECT_EQ(lines[lines.size() - 2].split('\t')[2], sent.last());

    // After the passage the reader ends; the curtain gets the stop byte thirty times.
    reader.setRunning(false);
    reader.stop();
    EXPECT_EQ(pty.receiveCount(30), QByteArray(30, 0x04));
    reader.shutdown();
}

// A reader that gets to the line late (a busy machine) finds several messages
// at once: each still gets its line in the record, in order.
TEST_F(LightCurtainPassage, MessagesReadTogetherEachGetTheirLine)
{
    ASSERT_TRUE(reader.start());
    reader.openRecord("Datas//3//R20261213_101532$");
    QList<QByteArray> sent;
    QByteArray burst;
    for (int i = 300; i < 308; ++i) {
        sent << readerBits(beamsNumbered(i));
        burst += curtainMessage(beamsNumbered(i));
    }
    // One write: the reader takes what is queued in as few reads as it can.
    pty.send(burst + QByteArray(1, 0x20));
    ASSERT_TRUE(eventually([&] { return reader.beamPattern() == sent.last(); }));
    reader.closeRecord();
    QFile pin("Datas/3/R20261213_101532$Pin.rec");
    ASSERT_TRUE(pin.open(QIODevice::ReadOnly));
    QList<QByteArray> patterns;
    // trimmed drops the final line end, so split yields no empty last line; value(2) gives an
    // empty pattern for a short line, which then fails the comparison.
    for (const QByteArray &line : pin.readAll().trimmed().split('\n'))
        patterns << line.split('\t').value(2);
    EXPECT_EQ(patterns, sent);
    reader.shutdown();
}

TEST_F(LightCurtainPassage, DistanceAndTimeFollowTheFrontScannerOnlyWhileItMeasures)
{
    // State 8: the front is not measuring, so the first lines carry time 0.000 and distance 0.
    front.setState(8);
    ASSERT_TRUE(reader.start());
    reader.openRecord("Datas//0//R20261213_101531$");
    QList<QByteArray> sent = stream(100, 5);
    ASSERT_TRUE(eventually([&] { return reader.beamPattern() == sent.last(); }));
    front.setState(9);
    front.setDistance(17000);
    sent = stream(200, 5);
    ASSERT_TRUE(eventually([&] { return reader.beamPattern() == sent.last(); }));
    // Only shutdown ends this record before it is read back.
    reader.shutdown();

    QFile pin("Datas/0/R20261213_101531$Pin.rec");
    ASSERT_TRUE(pin.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = pin.readAll().trimmed().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.first().startsWith("0.000\t0\t")) << lines.first().constData();
    EXPECT_TRUE(lines.last().contains("\t17000\t"));
}

TEST_F(LightCurtainPassage, NoiseBurstsAndSplitMessagesDoNotStopTheReader)
{
    ASSERT_TRUE(reader.start());
    // Line noise, a half message, a burst of a hundred messages in one write.
    pty.send(QByteArray(3000, char(0xAA)));
    pty.send(curtainMessage(beamsNumbered(1)).left(17));
    QByteArray burst;
    for (int i = 0; i < 100; ++i)
        burst += curtainMessage(beamsNumbered(300 + i));
    pty.send(burst + char(0x20));
    // The burst ends with message 399; 399 gives beam bytes 0x8F and 0x03.
    ASSERT_TRUE(eventually([&] { return reader.beamPattern() == readerBits(beamsNumbered(399)); }));
    // One message a byte at a time.
    const QByteArray single = curtainMessage(beamsNumbered(7)) + char(0x20);
    // One byte every half millisecond, so the message reaches the reader in many single-byte
    // reads.
    for (char byte : single) {
        pty.send(QByteArray(1, byte));
        ::usleep(500);
    }
    EXPECT_TRUE(eventually([&] { return reader.beamPattern() == readerBits(beamsNumbered(7)); }));
    EXPECT_TRUE(reader.isRunning());
}

TEST_F(LightCurtainPassage, ALineThatDisappearsLeavesAReaderThatShutsDown)
{
    ASSERT_TRUE(reader.start());
    reader.openRecord("Datas//3//R20261213_101532$");
    stream(0, 3);
    // The wait gives the reader thread time to meet the hung-up line before it is stopped.
    pty.hangUp();
    ::usleep(50000);
    reader.stop();
    reader.shutdown();
    EXPECT_FALSE(reader.isRunning());
}

TEST_F(LightCurtainPassage, RecordsOpenAndCloseWhileTheReaderWrites)
{
    ASSERT_TRUE(reader.start());
    std::atomic<bool> stop { false };
    std::thread curtain([&] {
        for (int i = 0; !stop.load(); ++i) {
            // A message every millisecond while a record is opened and closed every two, sixty
            // times.
            pty.send(curtainMessage(beamsNumbered(i % 1000)));
            ::usleep(1000);
        }
    });
    for (int round = 0; round < 60; ++round) {
        reader.openRecord(QStringLiteral("Datas//5//R%1$").arg(round));
        ::usleep(2000);
        reader.closeRecord();
    }
    stop.store(true);
    curtain.join();
    reader.shutdown();
    for (int round = 0; round < 60; ++round) {
        QFile pin(QStringLiteral("Datas/5/R%1$Pin.rec").arg(round));
        ASSERT_TRUE(pin.open(QIODevice::ReadOnly)) << round;
        const QByteArray text = pin.readAll();
        // A record open between two messages can stay empty; any other must end in a line end and
        // hold only whole 96-character patterns.
        if (text.isEmpty())
            continue;
        EXPECT_TRUE(text.endsWith('\n')) << round;
        for (const QByteArray &line : text.trimmed().split('\n'))
            EXPECT_EQ(line.split('\t').value(2).size(), 96) << round;
    }
}

// A new measurement readies the reader: a passage that never ended is ended
// as a passage's end would, and the last pattern is forgotten.
TEST_F(LightCurtainPassage, ResetEndsAnUnfinishedPassageAndForgetsThePattern)
{
    LightCurtainReader idle;
    // A reader that never started must take a reset.
    idle.reset(); // nothing opened yet: nothing to do

    ASSERT_TRUE(reader.start());
    reader.openRecord("Datas//3//R20261213_101533$");
    const QList<QByteArray> sent = stream(0, 5);
    ASSERT_TRUE(eventually([&] { return reader.beamPattern() == sent.last(); }));
    ASSERT_EQ(reader.currentDistance(), 23456);

    // Reset ends the run, sends the thirty stop bytes, closes the record and clears the pattern
    // and the distance.
    reader.reset();
    EXPECT_FALSE(reader.isRunning());
    EXPECT_TRUE(reader.beamPattern().isEmpty());
    EXPECT_EQ(reader.currentDistance(), 0);
    EXPECT_EQ(pty.receiveCount(30), QByteArray(30, 0x04));
    const QString pin = QStringLiteral("Datas/3/R20261213_101533$Pin.rec");
    const qint64 recorded = QFileInfo(pin).size();
    EXPECT_GT(recorded, 0);
    stream(10, 3);
    ::usleep(100000);
    // The record size stays the same while new messages arrive, since no reader writes it.
    EXPECT_EQ(QFileInfo(pin).size(), recorded) << "the record is closed";
    EXPECT_TRUE(reader.beamPattern().isEmpty()) << "no reader runs";

    // The port stays open for the next passage.
    ASSERT_TRUE(reader.start());
    const QList<QByteArray> again = stream(20, 3);
    EXPECT_TRUE(eventually([&] { return reader.beamPattern() == again.last(); }));
    reader.shutdown();
}

TEST_F(LightCurtainPassage, StartingAgainReplacesTheRunningReader)
{
    ASSERT_TRUE(reader.start());
    // The second start replaces the first reader; patterns must still arrive afterwards.
    ASSERT_TRUE(reader.start());
    const QList<QByteArray> sent = stream(500, 3);
    EXPECT_TRUE(eventually([&] { return reader.beamPattern() == sent.last(); }));
    reader.shutdown();
    // Closed and destroyed: a new start opens the port again.
    ASSERT_TRUE(reader.start());
    const QList<QByteArray> again = stream(600, 3);
    EXPECT_TRUE(eventually([&] { return reader.beamPattern() == again.last(); }));
}

} // namespace
