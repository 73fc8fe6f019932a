#include "PtyPeer.h"
#include "SerialStation.h"

#include "acquisition/DistanceSource.h"
#include "acquisition/EventLoopApplication.h"
#include "acquisition/serial/AxleSensor.h"
#include "acquisition/serial/ScaleFrameDecoder.h"
#include "acquisition/serial/WeighingUnit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include <sys/ioctl.h>

namespace {

// A whole frame as the scale sends it: STX, sign, six digits, the decimal
// point digit, two check characters and ETX.
QByteArray scaleFrame(char sign, const char *digits)
{
    return QByteArray("\x02") + sign + digits + "0" + "5A" + "\x03";
}

class SettableDistance : public DistanceSource
{
public:
    int currentDistance() const override { return distance.load(); }
    std::atomic<int> distance { 0 };
};

int queued(const PtyPeer &pty)
{
    int n = 0;
    ::ioctl(pty.slave(), FIONREAD, &n);
    return n;
}

} // namespace

TEST(ScaleFrames, StreamCutAnywhereAsATable)
{
    const struct {
        const char *name;
        QList<QByteArray> reads;
        // After each read: whether a weight was completed, and the weight then.
        QList<bool> decoded;
        int weight;
        int skipped;
    } cases[] = {
        { "the example frame", { "\x02+012345" }, { true }, 12345, 0 },
        { "a whole frame with its tail", { scaleFrame('+', "004250") }, { true }, 4250, 0 },
        { "a negative frame is ignored", { scaleFrame('-', "000500") }, { false }, 0, 0 },
        { "noise before the frame", { QByteArray("\xff\x00zz\r\n", 6) + scaleFrame('+', "000800") },
            { true }, 800, 0 },
        { "a frame split over three reads", { "\x02+0", "123", "45\x03" }, { false, false, true },
            12345, 0 },
        { "a burst of frames gives the last one",
            { scaleFrame('+', "001000") + scaleFrame('+', "001010") + scaleFrame('+', "001020") },
            { true }, 1020, 0 },
        { "a frame that breaks off at a new STX",
            { QByteArray("\x02+01") + scaleFrame('+', "000777") }, { true }, 777, 1 },
        { "a letter among the digits", { "\x02+01a345\x03" }, { false }, 0, 1 },
        { "no sign", { "\x02 012345\x03" }, { false }, 0, 1 },
        { "a good frame after a bad one in the next read",
            { "\x02+0000x0", scaleFrame('+', "000042") }, { false, true }, 42, 1 },
        { "the weight stays when bad frames follow",
            { scaleFrame('+', "015000"),
                "\x02+9\x03"
                "9",
                scaleFrame('-', "000001") },
            { true, false, false }, 15000, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScaleFrameDecoder decoder;
        ASSERT_EQ(c.reads.size(), c.decoded.size());
        for (qsizetype i = 0; i < c.reads.size(); ++i)
            EXPECT_EQ(decoder.feed(c.reads[i].constData(), int(c.reads[i].size())), c.decoded[i])
                << i;
        EXPECT_EQ(decoder.weight(), c.weight);
        EXPECT_EQ(decoder.framesSkipped(), c.skipped);
    }
}

TEST(ScaleFrames, BufferHoldsAtMostOneUnfinishedFrame)
{
    ScaleFrameDecoder decoder;
    const QByteArray noise(100000, 'x');
    EXPECT_FALSE(decoder.feed(noise.constData(), int(noise.size())));
    EXPECT_TRUE(decoder.buffer().isEmpty());
    QByteArray stream;
    for (int i = 0; i < 1000; ++i)
        stream += scaleFrame('+', "000123");
    stream += "\x02+0001";
    EXPECT_TRUE(decoder.feed(stream.constData(), int(stream.size())));
    EXPECT_LT(decoder.buffer().size(), ScaleFrameDecoder::FrameSize);
    EXPECT_EQ(decoder.buffer(), QByteArray("\x02+0001"));
}

// The scale and the axle sensor on pseudo-terminals, mapped as COM5 and COM3.
TEST(AuxiliarySerialDevices, ScaleAndAxleSensorOnTheirLines)
{
    ensureEventLoopApplication();
    PtyPeer scale;
    PtyPeer axle;
    ASSERT_TRUE(scale.isValid() && axle.isValid());
    SerialStation station;
    station.write("COM5=" + scale.path().toLocal8Bit() + "\nCOM3=" + axle.path().toLocal8Bit());

    WeighingUnit unit;
    EXPECT_FALSE(unit.open(0, 4800));
    EXPECT_FALSE(unit.open(1025, 4800));
    EXPECT_FALSE(unit.poll());
    ASSERT_TRUE(unit.open(5, 4800));
    // Noise, a broken frame, then a burst: each poll takes 11 bytes at most.
    scale.send(QByteArray("\x00\xff garbage", 10) + "\x02+00" + scaleFrame('+', "002000")
        + scaleFrame('+', "012345") + scaleFrame('-', "000100"));
    ASSERT_TRUE(eventually([&] {
        unit.poll();
        return unit.currentWeight() == 12345 && queued(scale) == 0;
    }));
    EXPECT_EQ(unit.currentWeight(), 12345);
    EXPECT_EQ(unit.framesSkipped(), 1);

    SettableDistance front;
    AxleSensor sensor(&front);
    ASSERT_TRUE(sensor.open(3, 9600));
    // Whatever was read before the measurement starts is discarded.
    axle.send("BCABCA");
    ASSERT_TRUE(eventually([&] { return sensor.pendingEvents() == 6; }));
    sensor.startPolling();
    EXPECT_TRUE(sensor.isPolling());
    EXPECT_EQ(sensor.pendingEvents(), 0u);

    std::vector<AxleEvent> events;
    const struct {
        int distance;
        QByteArray bytes;
        int codes;
    } steps[] = {
        { 10500, "B", 1 },
        { 10520, "\r\nxyz", 0 },
        { 10520, "C", 1 },
        { 10400, "A", 1 },
        // Two events in one read share the distance they were read at.
        { 7000, QByteArray("B\0C", 3), 2 },
        { 6950, "A", 1 },
    };
    size_t expectedCount = 0;
    for (const auto &s : steps) {
        front.distance = s.distance;
        axle.send(s.bytes);
        expectedCount += size_t(s.codes);
        // Read off the line by the sensor's reader as the bytes arrive.
        ASSERT_TRUE(eventually(
            [&] { return queued(axle) == 0 && sensor.eventsRead() == 6 + expectedCount; }));
        EXPECT_EQ(sensor.poll(events), s.codes);
        ASSERT_EQ(events.size(), expectedCount);
    }
    const std::vector<AxleEvent> expected { { 10500, 'B' }, { 10520, 'C' }, { 10400, 'A' },
        { 7000, 'B' }, { 7000, 'C' }, { 6950, 'A' } };
    EXPECT_EQ(events, expected);
    sensor.stopPolling();
    EXPECT_FALSE(sensor.isPolling());

    // A line that hangs up gives nothing more and breaks nothing.
    axle.hangUp();
    EXPECT_EQ(sensor.poll(events), 0);
    EXPECT_EQ(events.size(), expected.size());
}

namespace {

// A front distance whose history differs from its current value: an event
// must take the distance of the time its byte was read.
class HistoryDistance : public DistanceSource
{
public:
    int currentDistance() const override { return current.load(); }
    std::optional<int> distanceAt(double) const override { return atArrival.load(); }
    std::atomic<int> current { 0 };
    std::atomic<int> atArrival { 0 };
};

} // namespace

// The window polls late (a busy machine): the events still carry the front
// distance of the moment their bytes arrived, taken from the distance history.
TEST(AuxiliarySerialDevices, AxleEventsKeepTheDistanceOfTheirArrivalWhenThePollIsLate)
{
    PtyPeer axle;
    ASSERT_TRUE(axle.isValid());
    SerialStation station;
    station.write("COM3=" + axle.path().toLocal8Bit());
    HistoryDistance front;
    AxleSensor sensor(&front);
    ASSERT_TRUE(sensor.open(3, 9600));
    sensor.startPolling();
    const struct {
        int atArrival;
        char code;
    } steps[] = { { 10500, 'B' }, { 10420, 'C' }, { 10400, 'A' }, { 6900, 'B' } };
    size_t read = 0;
    for (const auto &step : steps) {
        front.atArrival = step.atArrival;
        front.current = step.atArrival - 3000;
        axle.send(QByteArray(1, step.code));
        ASSERT_TRUE(eventually([&] { return sensor.eventsRead() == read + 1; }));
        ++read;
        // The vehicle drives on before anyone polls.
        front.atArrival = 1;
        front.current = 1;
    }
    std::vector<AxleEvent> events;
    EXPECT_EQ(sensor.poll(events), 4);
    const std::vector<AxleEvent> expected { { 10500, 'B' }, { 10420, 'C' }, { 10400, 'A' },
        { 6900, 'B' } };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(sensor.poll(events), 0);
}
