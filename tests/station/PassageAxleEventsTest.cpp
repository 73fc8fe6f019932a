#include "StationWindowFixture.h"

#include "acquisition/DistanceSource.h"
#include "acquisition/serial/AxleSensor.h"
#include "acquisition/serial/PtyPeer.h"
#include "acquisition/serial/SerialStation.h"
#include "acquisition/serial/StationClock.h"
#include "engine/Gantrix.h"
#include "station/PassageAxleEvents.h"

#include <atomic>

using namespace stationtest;

namespace {

class SettableDistance : public DistanceSource
{
public:
    int currentDistance() const override { return distance.load(); }
    std::atomic<int> distance { 30000 };
};

// Waits without running the event loop: the sensor reads on its own thread.
bool readBy(const AxleSensor &sensor, size_t count)
{
    QElapsedTimer clock;
    clock.start();
    while (sensor.eventsRead() < count) {
        if (clock.elapsed() > 20000)
            return false;
        QThread::msleep(2);
    }
    return true;
}

// The engine with fake scanners whose frames the test votes, each stamped with
// the station-clock time it is voted at.
struct Lane {
    Lane()
    {
        Gantrix::Devices devices;
        auto l = std::make_unique<FakeSideScanner>(true);
        auto r = std::make_unique<FakeSideScanner>(false);
        left = l.get();
        right = r.get();
        devices.left = std::move(l);
        devices.right = std::move(r);
        devices.front = std::make_unique<FakeFrontScanner>();
        engine = std::make_unique<Gantrix>(std::move(devices));
        left->setState(6);
        right->setState(6);
    }
    void vote(int frames, bool present)
    {
        for (int i = 0; i < frames; ++i) {
            for (FakeSideScanner *side : { left, right }) {
                side->setFrameTime(StationClock::now());
                side->setPresence(present);
                engine->UpdatePresence(side);
            }
        }
    }
    std::unique_ptr<Gantrix> engine;
    FakeSideScanner *left = nullptr;
    FakeSideScanner *right = nullptr;
};

} // namespace

// Whether an axle event belongs to the passage depends on when its byte came,
// not on when it is polled: however the polls fall, the passage has exactly
// the events that arrived between its entering and leaving frames, each with
// the front distance of its arrival. Events from before arming, of a vehicle
// waited out and from after the vehicle left are dropped.
TEST(PassageAxleEvents, ThePassageHasTheEventsThatArrivedDuringItHoweverLatePolled)
{
    enum Poll { EveryEvent = 1, BeforeTheVehicle = 2, AfterItLeft = 4 };
    const struct {
        const char *name;
        int polls;
    } cases[] = {
        { "polled as the events come", EveryEvent | BeforeTheVehicle | AfterItLeft },
        { "polled only once the passage is measured", 0 },
        { "polled before the vehicle came and after it left", BeforeTheVehicle | AfterItLeft },
    };
    ensureApplication();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PtyPeer axle;
        ASSERT_TRUE(axle.isValid());
        SerialStation station;
        station.write("COM3=" + axle.path().toLocal8Bit());
        SettableDistance front;
        AxleSensor sensor(&front);
        ASSERT_TRUE(sensor.open(3, 9600));
        Lane lane;
        PassageAxleEvents passage(sensor, *lane.engine);
        size_t read = 0;
        const auto send = [&](const QByteArray &codes) {
            axle.send(codes);
            read += size_t(codes.size());
            ASSERT_TRUE(readBy(sensor, read));
        };

        // Read before arming.
        front.distance = 40000;
        send("BCA");
        passage.arm();
        ASSERT_TRUE(lane.engine->StartMeasure());
        // A vehicle in the lane when armed is waited out; its wheels are not
        // the passage's.
        lane.vote(10, true);
        send("BCA");
        lane.vote(29, false);
        ASSERT_FALSE(lane.engine->WaitingForEmptyLane());
        send("BC");
        if (c.polls & BeforeTheVehicle)
            EXPECT_TRUE(passage.poll().empty());

        lane.vote(1, true);
        const std::vector<AxleEvent> expected { { 20300, 'B' }, { 20150, 'C' }, { 20000, 'A' },
            { 16800, 'B' }, { 16650, 'C' }, { 16500, 'A' } };
        for (size_t i = 0; i < expected.size(); ++i) {
            front.distance = expected[i].distance;
            send(QByteArray(1, expected[i].code));
            lane.vote(1, true);
            if (c.polls & EveryEvent) {
                ASSERT_EQ(passage.poll().size(), i + 1);
            }
        }
        lane.vote(29, false);
        ASSERT_TRUE(lane.engine->LastPassageSpan().ended());
        front.distance = 2000;
        send("BCABCA");
        if (c.polls & AfterItLeft)
            EXPECT_EQ(passage.poll(), expected);
        EXPECT_EQ(passage.poll(), expected);
        EXPECT_EQ(passage.events(), expected);

        // Disarmed: nothing more is taken, until armed again.
        passage.disarm();
        send("BCA");
        EXPECT_TRUE(passage.poll().empty());
        EXPECT_FALSE(passage.isArmed());
        passage.arm();
        EXPECT_TRUE(passage.poll().empty());
        EXPECT_EQ(sensor.pendingEvents(), 0u);
    }
}
