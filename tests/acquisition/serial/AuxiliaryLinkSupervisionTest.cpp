#include "PtyPeer.h"
#include "SerialStation.h"

#include "acquisition/DistanceSource.h"
#include "acquisition/EventLoopApplication.h"
#include "acquisition/serial/AxleSensor.h"
#include "acquisition/serial/WeighingUnit.h"
#include "acquisition/serial/cnComm.h"
#include "acquisition/sign/SerialLedSign.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace auxiliarylinktest {

constexpr int RetryMs = 300;

class FixedDistance : public DistanceSource
{
public:
    int currentDistance() const override { return 4321; }
};

// The scale, the axle sensor or the serial sign behind one interface.
struct AuxiliaryDevice {
    virtual ~AuxiliaryDevice() = default;
    virtual QObject *object() = 0;
    virtual bool open(int port) = 0;
    virtual bool isLost() const = 0;
    // The device is used over its line: true when it worked.
    virtual bool works(PtyPeer &line) = 0;
};

struct Scale : AuxiliaryDevice {
    WeighingUnit unit;
    int next = 1000;
    Scale() { unit.setSupervisionTimes(RetryMs, RetryMs); }
    QObject *object() override { return &unit; }
    bool open(int port) override { return unit.open(port, 4800); }
    bool isLost() const override { return unit.isLinkLost(); }
    bool works(PtyPeer &line) override
    {
        const int weight = ++next;
        line.send("\x02+" + QByteArray::number(weight).rightJustified(6, '0') + "05A\x03");
        return eventually([&] {
            unit.poll();
            return unit.currentWeight() == weight && unit.readingTime() >= 0.0;
        });
    }
};

struct Axles : AuxiliaryDevice {
    FixedDistance front;
    AxleSensor sensor { &front };
    Axles() { sensor.setSupervisionTimes(RetryMs, RetryMs); }
    QObject *object() override { return &sensor; }
    bool open(int port) override { return sensor.open(port, 9600); }
    bool isLost() const override { return sensor.isLinkLost(); }
    bool works(PtyPeer &line) override
    {
        std::vector<AxleEvent> events;
        sensor.poll(events);
        events.clear();
        line.send("A");
        const bool read = eventually([&] {
            sensor.poll(events);
            return !events.empty();
        });
        return read && events.back().code == 'A' && events.back().distance == 4321;
    }
};

struct Sign : AuxiliaryDevice {
    SerialLedSign sign;
    Sign() { sign.setSupervisionTimes(RetryMs); }
    QObject *object() override { return &sign; }
    bool open(int port) override { return sign.open(port, 57600); }
    bool isLost() const override { return sign.isLinkLost(); }
    bool works(PtyPeer &line) override
    {
        line.clearReceived();
        sign.sendText(QStringLiteral("OK"), SerialLedSign::line1());
        const QByteArray frame
            = SerialSignFrame::frame(QStringLiteral("OK"), SerialLedSign::line1());
        return line.receive([&](const QByteArray &b) { return b.contains(frame); }, 20000)
            .contains(frame);
    }
};

struct LinkCase {
    const char *name;
    int port;
    std::function<std::unique_ptr<AuxiliaryDevice>()> make;
};

class AuxiliaryLinks : public ::testing::TestWithParam<LinkCase>
{
};

} // namespace auxiliarylinktest

using namespace auxiliarylinktest;

// The scale, the axle sensor and the serial sign: a line that hangs up is told
// once, opened again every retry period while the device is gone, and the
// device works again on its new line without being opened anew.
TEST_P(AuxiliaryLinks, HangUpIsToldOnceAndTheDeviceWorksAgainByItself)
{
    ensureEventLoopApplication();
    const LinkCase c = GetParam();
    SerialStation station;
    auto line = std::make_unique<PtyPeer>();
    ASSERT_TRUE(line->isValid());
    const QByteArray port = "COM" + QByteArray::number(c.port) + "=";
    station.write(port + line->path().toLocal8Bit());
    std::unique_ptr<AuxiliaryDevice> device = c.make();
    QSignalSpy lost(device->object(), SIGNAL(LinkLost(QString)));
    QSignalSpy restored(device->object(), SIGNAL(LinkRestored()));
    ASSERT_TRUE(device->open(c.port));
    ASSERT_TRUE(device->works(*line));
    EXPECT_EQ(lost.count(), 0);

    // The device goes away with its line (and its link: the system may hand
    // the closed terminal's number to another test's line meanwhile).
    line->hangUp();
    line.reset();
    ASSERT_TRUE(eventually([&] { return lost.count() == 1; }));
    EXPECT_EQ(lost.at(0).at(0).toString(), "port closed");
    EXPECT_TRUE(device->isLost());
    // Retries against a line that is not there are no new faults.
    ::usleep(4 * RetryMs * 1000);
    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(restored.count(), 0);

    // It is plugged in again, on a new line the station file names.
    line = std::make_unique<PtyPeer>();
    ASSERT_TRUE(line->isValid());
    station.write(port + line->path().toLocal8Bit());
    ASSERT_TRUE(eventually([&] { return restored.count() == 1; }));
    EXPECT_FALSE(device->isLost());
    EXPECT_TRUE(device->works(*line));
    EXPECT_EQ(lost.count(), 1);
}

// A device whose line hung up while the station file still names it keeps
// trying that name, and only that name: the system hands the closed terminal's
// number to the next line made, and a retry must not take that other line
// (another device's, which would then find its own line in use).
TEST_P(AuxiliaryLinks, RetriesOnALineThatHungUpNeverTakeALineMadeAfterIt)
{
    ensureEventLoopApplication();
    const LinkCase c = GetParam();
    SerialStation station;
    PtyPeer line;
    ASSERT_TRUE(line.isValid());
    const QByteArray mapping = "COM" + QByteArray::number(c.port) + "=" + line.path().toLocal8Bit();
    station.write(mapping);
    std::unique_ptr<AuxiliaryDevice> device = c.make();
    QSignalSpy lost(device->object(), SIGNAL(LinkLost(QString)));
    QSignalSpy restored(device->object(), SIGNAL(LinkRestored()));
    ASSERT_TRUE(device->open(c.port));
    ASSERT_TRUE(device->works(line));
    line.hangUp();
    ASSERT_TRUE(eventually([&] { return lost.count() == 1; }));

    // Lines made now take the lowest free terminal numbers, the hung-up one's
    // among them once the device has closed it.
    std::vector<std::unique_ptr<PtyPeer>> others;
    for (int i = 0; i < 4; ++i) {
        others.push_back(std::make_unique<PtyPeer>());
        ASSERT_TRUE(others.back()->isValid());
    }
    ::usleep(4 * RetryMs * 1000);
    EXPECT_EQ(restored.count(), 0) << "the device came back on a line that is not its own";
    EXPECT_TRUE(device->isLost());
    for (const auto &other : others) {
        station.write(mapping + "\nCOM9=" + other->path().toLocal8Bit());
        cnComm comm(false, 0);
        EXPECT_TRUE(comm.open(9)) << "a line made after the hang-up is in use: "
                                  << other->path().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(ScaleAxleSensorSign, AuxiliaryLinks,
    ::testing::Values(LinkCase { "scale", 5, [] { return std::make_unique<Scale>(); } },
        LinkCase { "axle_sensor", 3, [] { return std::make_unique<Axles>(); } },
        LinkCase { "sign", 4, [] { return std::make_unique<Sign>(); } }),
    [](const auto &info) { return std::string(info.param.name); });

// A scale that is lost forgets its reading: no weight of a scale that is gone
// passes for a new one.
TEST(AuxiliaryLinks, ALostScaleHasNoReading)
{
    ensureEventLoopApplication();
    SerialStation station;
    PtyPeer line;
    station.write("COM5=" + line.path().toLocal8Bit());
    Scale scale;
    ASSERT_TRUE(scale.open(5));
    ASSERT_TRUE(scale.works(line));
    EXPECT_GE(scale.unit.readingTime(), 0.0);
    line.hangUp();
    ASSERT_TRUE(eventually([&] { return scale.isLost(); }));
    EXPECT_LT(scale.unit.readingTime(), 0.0);
    EXPECT_FALSE(scale.unit.poll());
}

// A port that does not open at start is lost from the start and tried again:
// the device works once its line is there.
TEST(AuxiliaryLinks, APortMissingAtStartIsLostAndOpenedWhenItComes)
{
    ensureEventLoopApplication();
    SerialStation station;
    station.write("COM3=/nonexistent/tty-of-the-axle-sensor");
    Axles axles;
    QSignalSpy lost(&axles.sensor, SIGNAL(LinkLost(QString)));
    QSignalSpy restored(&axles.sensor, SIGNAL(LinkRestored()));
    EXPECT_FALSE(axles.open(3));
    EXPECT_EQ(lost.count(), 1);
    EXPECT_TRUE(axles.isLost());
    PtyPeer line;
    station.write("COM3=" + line.path().toLocal8Bit());
    ASSERT_TRUE(eventually([&] { return restored.count() == 1; }));
    EXPECT_TRUE(axles.works(line));
}
