#include "RecordBuilder.h"
#include "WorkingDirectory.h"

#include "acquisition/ROD4Scanner.h"
#include "acquisition/ROD4ScannerFront.h"
#include "acquisition/serial/LightCurtainReader.h"
#include "acquisition/serial/OdsReader.h"
#include "acquisition/serial/StationClock.h"
#include "engine/DeviceSupervisor.h"
#include "engine/Gantrix.h"
#include "engine/PassageResult.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Drivers without a device: they never open a link.
class FakeScanner : public ROD4Scanner
{
public:
    using ROD4Scanner::ROD4Scanner;
    bool initialize(bool) override { return false; }
    void openRecord(const QString &prefix) override { prefixes << prefix; }
    void closeRecord() override { ++stops; }
    QStringList prefixes;
    int stops = 0;
};

class FakeFront : public ROD4ScannerFront
{
public:
    bool initialize() override { return false; }
    void openRecord(const QString &prefix) override { prefixes << prefix; }
    void closeRecord() override { ++stops; }
    QStringList prefixes;
    int stops = 0;
};

struct Fakes {
    FakeScanner *left;
    FakeScanner *right;
    FakeFront *front;
};

std::unique_ptr<Gantrix> engineWithFakes(Fakes &fakes)
{
    Gantrix::Devices d;
    auto left = std::make_unique<FakeScanner>(true);
    auto right = std::make_unique<FakeScanner>(false);
    auto front = std::make_unique<FakeFront>();
    fakes = { left.get(), right.get(), front.get() };
    d.left = std::move(left);
    d.right = std::move(right);
    d.front = std::move(front);
    auto engine = std::make_unique<Gantrix>(std::move(d));
    return engine;
}

// One frame of each side, as the two scanner threads vote.
void voteFrame(Gantrix &engine, Fakes &f, bool left, bool right)
{
    f.left->setPresence(left);
    engine.UpdatePresence(f.left);
    f.right->setPresence(right);
    engine.UpdatePresence(f.right);
}

void voteFrames(Gantrix &engine, Fakes &f, int count, bool left, bool right)
{
    for (int i = 0; i < count; ++i)
        voteFrame(engine, f, left, right);
}

// Frames of both sides, each stamped with the station-clock time it is voted at.
void voteStampedFrames(Gantrix &engine, Fakes &f, int count, bool left, bool right)
{
    for (int i = 0; i < count; ++i) {
        f.left->setFrameTime(StationClock::now());
        f.left->setPresence(left);
        engine.UpdatePresence(f.left);
        f.right->setFrameTime(StationClock::now());
        f.right->setPresence(right);
        engine.UpdatePresence(f.right);
    }
}

// StartMeasure() from the ready state, then the empty lane that arms the vote.
void armGantrixOnEmptyLane(Gantrix &engine, Fakes &f)
{
    f.left->setState(6);
    f.right->setState(6);
    ASSERT_TRUE(engine.StartMeasure());
    voteFrames(engine, f, 29, false, false);
    ASSERT_FALSE(engine.WaitingForEmptyLane());
}

TEST(GantrixPresence, RecordsFromTheFirstVoteUntil29EmptyFramesOnBothSides)
{
    WorkingDirectory wd;
    Fakes f;
    auto engine = engineWithFakes(f);
    engine->SetBodyType(3);
    QSignalSpy in(engine.get(), &Gantrix::VehicleIn);
    armGantrixOnEmptyLane(*engine, f);

    EXPECT_FALSE(engine->UpdatePresence(f.left));
    f.left->setPresence(true);
    EXPECT_TRUE(engine->UpdatePresence(f.left));
    EXPECT_EQ(in.count(), 1);
    ASSERT_EQ(f.left->prefixes.size(), 1);
    EXPECT_EQ(f.right->prefixes, f.left->prefixes);
    EXPECT_EQ(f.front->prefixes, f.left->prefixes);
    EXPECT_TRUE(f.left->prefixes[0].contains(QRegularExpression(R"(^Datas//3//R\d{8}_\d{6}\$$)")));
    EXPECT_EQ(engine->RecordPrefix(), f.left->prefixes[0]);

    f.left->setPresence(false);
    for (int i = 0; i < 28; ++i) {
        EXPECT_TRUE(engine->UpdatePresence(f.right));
        EXPECT_TRUE(engine->UpdatePresence(f.left));
    }
    EXPECT_EQ(f.left->stops, 0);
    EXPECT_FALSE(engine->UpdatePresence(f.left));
    EXPECT_EQ(in.count(), 1);
    EXPECT_EQ(f.left->stops, 1);
    EXPECT_EQ(f.front->stops, 1);
    EXPECT_EQ(f.left->state(), 8);
    EXPECT_EQ(f.right->state(), 8);
    EXPECT_TRUE(engine->PresentBefore());
    EXPECT_FALSE(engine->PresentNow());
}

// Armed while a vehicle is in the lane: no part of it is recorded. The lane
// must be seen empty (29 frames of both sides) before the next vehicle counts,
// and that one is recorded from its first frame.
TEST(GantrixPresence, AVehicleInTheLaneAtArmingIsWaitedOutTheNextIsMeasured)
{
    WorkingDirectory wd;
    Fakes f;
    auto engine = engineWithFakes(f);
    QSignalSpy in(engine.get(), &Gantrix::VehicleIn);
    QSignalSpy occupied(engine.get(), &Gantrix::LaneOccupied);
    QSignalSpy empty(engine.get(), &Gantrix::LaneEmpty);
    f.left->setState(6);
    f.right->setState(6);
    ASSERT_TRUE(engine->StartMeasure());

    voteFrames(*engine, f, 100, true, true);
    voteFrames(*engine, f, 10, false, true);
    EXPECT_EQ(occupied.count(), 1);
    EXPECT_TRUE(engine->WaitingForEmptyLane());
    // The rear of the vehicle, with a gap shorter than the lane's empty time.
    voteFrames(*engine, f, 20, false, false);
    voteFrames(*engine, f, 5, true, false);
    voteFrames(*engine, f, 28, false, false);
    EXPECT_EQ(empty.count(), 0);
    EXPECT_EQ(in.count(), 0);
    EXPECT_TRUE(f.left->prefixes.isEmpty());
    EXPECT_EQ(f.left->state(), 9) << "the engine stays armed";
    voteFrame(*engine, f, false, false);
    EXPECT_EQ(empty.count(), 1);
    EXPECT_FALSE(engine->WaitingForEmptyLane());

    voteFrames(*engine, f, 200, false, false);
    EXPECT_EQ(in.count(), 0);
    voteFrame(*engine, f, false, true);
    EXPECT_EQ(in.count(), 1);
    EXPECT_EQ(f.left->prefixes.size(), 1);
    EXPECT_TRUE(engine->PresentNow());
    voteFrames(*engine, f, 40, true, true);
    voteFrames(*engine, f, 29, false, false);
    EXPECT_FALSE(engine->PresentNow());
    EXPECT_EQ(f.left->stops, 1);
    EXPECT_EQ(f.right->state(), 8);
    EXPECT_EQ(occupied.count(), 1);
}

// A lane that is empty at arming: the vehicle that enters after the empty
// lane was seen is measured, and only one vehicle per arming.
TEST(GantrixPresence, ALaneThatClearsThenAVehicle)
{
    WorkingDirectory wd;
    Fakes f;
    auto engine = engineWithFakes(f);
    QSignalSpy in(engine.get(), &Gantrix::VehicleIn);
    QSignalSpy occupied(engine.get(), &Gantrix::LaneOccupied);
    QSignalSpy empty(engine.get(), &Gantrix::LaneEmpty);
    armGantrixOnEmptyLane(*engine, f);
    EXPECT_EQ(empty.count(), 1);
    EXPECT_EQ(occupied.count(), 0);

    voteFrames(*engine, f, 30, true, true);
    voteFrames(*engine, f, 29, false, false);
    EXPECT_EQ(in.count(), 1);
    EXPECT_TRUE(engine->PresentBefore());
    EXPECT_FALSE(engine->PresentNow());
    // The scanner thread that voted the end measures the passage (its records
    // are missing here).
    QSignalSpy failed(engine.get(), &Gantrix::FileReadFailed);
    engine->ProcessPassage();
    EXPECT_EQ(failed.count(), 1);
    // A late frame of the other side after the end starts nothing and does
    // not run the pipeline a second time.
    f.right->setState(9);
    f.right->setPresence(true);
    EXPECT_FALSE(engine->UpdatePresence(f.right));
    EXPECT_FALSE(engine->PresentBefore());
    engine->ProcessPassage();
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(in.count(), 1);

    // Armed again: the frames kept since the end count, and the late frame
    // shows something in the lane: it is waited out.
    f.left->setState(8);
    f.right->setState(8);
    ASSERT_TRUE(engine->StartMeasure());
    voteFrames(*engine, f, 10, false, false);
    voteFrame(*engine, f, true, true);
    EXPECT_EQ(in.count(), 1);
    EXPECT_EQ(occupied.count(), 1);
}

// StartMeasure() while a passage is recorded leaves that passage alone.
TEST(GantrixPresence, ArmingAgainDuringAPassageKeepsThePassage)
{
    WorkingDirectory wd;
    Fakes f;
    auto engine = engineWithFakes(f);
    QSignalSpy in(engine.get(), &Gantrix::VehicleIn);
    armGantrixOnEmptyLane(*engine, f);
    voteFrames(*engine, f, 10, true, true);
    ASSERT_TRUE(engine->StartMeasure());
    voteFrames(*engine, f, 10, true, true);
    EXPECT_TRUE(engine->PresentNow());
    voteFrames(*engine, f, 29, false, false);
    EXPECT_EQ(in.count(), 1);
    EXPECT_EQ(f.left->prefixes.size(), 1);
    EXPECT_EQ(f.left->stops, 1);
}

// A device lost while armed: a vehicle that goes by meanwhile is reported as
// not measured, and once the device is back the station measures as soon as
// the lane is known empty: at once after a front scanner (the sides kept
// voting), with the first empty frame of a side scanner that was lost.
TEST(GantrixPresence, AfterAReconnectionTheLaneKnownEmptyArmsAtOnce)
{
    struct Case {
        const char *name;
        int device;
    };
    const Case cases[] = {
        { "front scanner", DeviceSupervisor::FrontScanner },
        { "left scanner", DeviceSupervisor::LeftScanner },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkingDirectory wd;
        Fakes f;
        auto engine = engineWithFakes(f);
        QSignalSpy in(engine.get(), &Gantrix::VehicleIn);
        QSignalSpy notMeasured(engine.get(), &Gantrix::NotMeasured);
        armGantrixOnEmptyLane(*engine, f);

        engine->Supervisor().markLost(c.device, "test");
        const bool leftLost = c.device == DeviceSupervisor::LeftScanner;
        // A vehicle goes by; the lost side sends nothing.
        for (bool present : { true, false }) {
            for (int i = 0; i < (present ? 40 : 29); ++i) {
                if (!leftLost) {
                    f.left->setPresence(present);
                    engine->UpdatePresence(f.left);
                }
                f.right->setPresence(present);
                engine->UpdatePresence(f.right);
            }
        }
        EXPECT_EQ(in.count(), 0);
        ASSERT_EQ(notMeasured.count(), 1);
        EXPECT_EQ(notMeasured.at(0).at(0).toInt(), PassageResult::WhileDeviceLost);

        engine->Supervisor().markRestored(c.device);
        voteFrame(*engine, f, false, false);
        EXPECT_FALSE(engine->WaitingForEmptyLane()) << "the lane is known empty";
        voteFrame(*engine, f, true, false);
        EXPECT_EQ(in.count(), 1) << "the next vehicle is measured from its first frame";
    }
}

// A passage spans from its entering frame to its leaving frame, by the times
// the scanners stamped them, or to the moment it was cut short; a vehicle
// waited out is no passage, and nothing after the end moves it.
TEST(GantrixPresence, APassageSpansFromItsEnteringToItsLeavingFrame)
{
    struct Case {
        const char *name;
        std::function<void(Gantrix &, Fakes &)> end;
        bool atLeavingFrame;
    };
    const Case cases[] = {
        { "the lane empties",
            [](Gantrix &e, Fakes &f) { voteStampedFrames(e, f, 29, false, false); }, true },
        { "a device is lost",
            [](Gantrix &e, Fakes &f) {
                e.Supervisor().markLost(DeviceSupervisor::FrontScanner, "test");
                voteStampedFrames(e, f, 1, true, true);
            },
            false },
        { "the station is stopped", [](Gantrix &e, Fakes &) { e.ClearPresence(); }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkingDirectory wd;
        Fakes f;
        auto engine = engineWithFakes(f);
        EXPECT_FALSE(engine->LastPassageSpan().began());
        f.left->setState(6);
        f.right->setState(6);
        ASSERT_TRUE(engine->StartMeasure());
        voteStampedFrames(*engine, f, 40, true, true);
        voteStampedFrames(*engine, f, 29, false, false);
        ASSERT_FALSE(engine->WaitingForEmptyLane());
        EXPECT_FALSE(engine->LastPassageSpan().began()) << "the vehicle waited out";

        voteStampedFrames(*engine, f, 5, false, false);
        const double emptyLane = f.right->frameTime();
        // The left side's frame shows nothing; the right side's is the first to
        // see the vehicle.
        voteStampedFrames(*engine, f, 1, false, true);
        const double entered = f.right->frameTime();
        PassageSpan span = engine->LastPassageSpan();
        EXPECT_EQ(span.number, 1u);
        EXPECT_EQ(span.entered, entered);
        EXPECT_FALSE(span.ended());
        EXPECT_FALSE(span.holds(emptyLane));
        EXPECT_TRUE(span.holds(entered));
        EXPECT_TRUE(span.holds(StationClock::now()));

        voteStampedFrames(*engine, f, 20, true, true);
        const double lastSeen = f.right->frameTime();
        c.end(*engine, f);
        const double after = StationClock::now();
        span = engine->LastPassageSpan();
        ASSERT_TRUE(span.ended());
        EXPECT_EQ(span.number, 1u);
        EXPECT_EQ(span.entered, entered);
        if (c.atLeavingFrame)
            EXPECT_EQ(span.left, f.right->frameTime());
        else
            EXPECT_TRUE(span.left >= lastSeen && span.left <= after) << span.left;
        EXPECT_TRUE(span.holds(lastSeen));
        EXPECT_FALSE(span.holds(after + 0.001));

        // Frames after the end move nothing: the station is not armed.
        voteStampedFrames(*engine, f, 30, true, true);
        voteStampedFrames(*engine, f, 30, false, false);
        const PassageSpan later = engine->LastPassageSpan();
        EXPECT_EQ(later.number, 1u);
        EXPECT_EQ(later.left, span.left);
    }
}

TEST(GantrixPresence, LiveFramesAreCopiedAndClearedAtTheRisingEdge)
{
    Fakes f;
    auto engine = engineWithFakes(f);
    f.left->liveFrame().points = { { 100, 200 }, { 300, 400 } };
    f.left->liveFrame().distance = 25000;
    armGantrixOnEmptyLane(*engine, f);
    f.left->setPresence(true);
    // Each scanner thread votes, then collects its frame.
    engine->UpdatePresence(f.left);
    engine->CollectLiveFrame(true);
    engine->UpdatePresence(f.right);
    engine->CollectLiveFrame(false);
    ASSERT_EQ(engine->LeftFrames().size(), 1u);
    EXPECT_EQ(engine->LeftFrames()[0].points.size(), 2u);
    EXPECT_EQ(engine->LeftFrames()[0].distance, 25000);
    EXPECT_EQ(engine->RightFrames().size(), 1u);
    engine->ClearPresence();
    EXPECT_TRUE(engine->RecordPrefix().isEmpty());
    EXPECT_FALSE(engine->PresentNow());
}

TEST(GantrixStatus, FollowsTheSideScannerStates)
{
    Fakes f;
    auto engine = engineWithFakes(f);
    struct Case {
        int left, right, status;
    } cases[] = { { 1, 9, 1 }, { 5, 6, 5 }, { 6, 6, 6 }, { 9, 8, 9 }, { 8, 6, 8 } };
    for (const Case &c : cases) {
        f.left->setState(c.left);
        f.right->setState(c.right);
        EXPECT_EQ(engine->Status(), c.status) << c.left << "/" << c.right;
    }
    f.left->setState(6);
    f.right->setState(6);
    EXPECT_TRUE(engine->StartMeasure());
    EXPECT_EQ(f.front->state(), 9);
    EXPECT_FALSE(engine->StopMeasure()); // measuring now
    // Without devices the system cannot start.
    EXPECT_FALSE(engine->InitSystem());
}

class GantrixPipeline : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine = std::make_unique<Gantrix>();
        engine->SetImageFolder(wd.filePath("pictures"));
        connect();
    }
    void connect()
    {
        QObject::connect(engine.get(), &Gantrix::VehicleOut, [this] { events << "out"; });
        QObject::connect(engine.get(), &Gantrix::FileReadFailed, [this] { events << "failed"; });
        QObject::connect(
            engine.get(), &Gantrix::VehicleSpeedIsOverSpeed, [this] { events << "overspeed"; });
        QObject::connect(engine.get(), &Gantrix::NoVehicle, [this] { events << "novehicle"; });
        QObject::connect(
            engine.get(), &Gantrix::Processing, [this](const QString &t) { events << t; });
        QObject::connect(engine.get(), &Gantrix::ScanComplete,
            [this](int l, int w, int h, int lf, int rf, int cw, int cl, const std::string &name) {
                events << "complete";
                result = { l, w, h, lf, rf, cw, cl };
                imageName = QString::fromStdString(name);
            });
    }
    // A box 2000 mm wide and 2000 mm high passing at 1000 mm/s (speed exact in
    // binary fractions: frames 0.25 s apart).
    void writePassage(const QString &prefix, int frames = 40, bool writeLeft = true)
    {
        for (bool left : { true, false }) {
            if (left && !writeLeft)
                continue;
            RecordBuilder b;
            b.left = left;
            b.offset = left ? -1708 : 1708;
            for (int f = 0; f < frames; ++f) {
                RecordBuilder::Frame fr { 100.0 + 0.25 * f, 30000 - 250 * f, {} };
                for (int i = 0; i < b.beamCount(); ++i)
                    fr.beams.push_back(i > 60 ? 2500 : 6000);
                b.frames.push_back(fr);
            }
            ASSERT_TRUE(b.write(prefix + (left ? "1.rec" : "0.rec")));
        }
    }
    void runOffline(const QString &prefix)
    {
        engine->SetRecordPrefix(prefix);
        engine->SetPresentNow(false);
        engine->SetPresentBefore(true);
        engine->ProcessPassage();
        engine->ClearPresence();
    }

    WorkingDirectory wd;
    std::unique_ptr<Gantrix> engine;
    QStringList events;
    std::vector<int> result;
    QString imageName;
};

TEST_F(GantrixPipeline, OfflinePassageRunsEveryStepInOrder)
{
    writePassage("Datas//6//R20260101_000000$");
    engine->SetBodyType(6);
    runOffline("Datas//6//R20260101_000000$");
    const QStringList expected = { "out", QString::fromUtf8("准备预处理数据"),
        QString::fromUtf8("预处理数据完成"), QString::fromUtf8("处理后视镜数据完成"), "complete",
        QString::fromUtf8("计算尺寸完成！") };
    EXPECT_EQ(events, expected);
    ASSERT_EQ(result.size(), 7u);
    EXPECT_EQ(result[0], 39 * 250);
    EXPECT_GT(result[1], 0);
    EXPECT_GT(result[2], 0);
    EXPECT_EQ(imageName.size(), 38);
    EXPECT_TRUE(QFile::exists(wd.filePath("pictures/" + imageName + "_1.jpg")));
    EXPECT_TRUE(QFile::exists(wd.filePath("pictures/" + imageName + "_2.jpg")));

    // A second passage gets a new image name.
    const QString first = imageName;
    events.clear();
    runOffline("Datas//6//R20260101_000000$");
    EXPECT_NE(imageName, first);
}

TEST_F(GantrixPipeline, GeneralVehiclesAnalyseTheCargoBoxOthersOutsideTheTableDoNot)
{
    writePassage("p$");
    for (int bodyType : { 0, 12 }) {
        events.clear();
        engine->SetBodyType(bodyType);
        runOffline("p$");
        EXPECT_EQ(events.contains(QString::fromUtf8("分析挡板数据")), bodyType == 0);
        EXPECT_EQ(events.contains(QString::fromUtf8("分析货仓底板数据")), bodyType == 0);
        EXPECT_TRUE(events.contains("complete"));
    }
}

TEST_F(GantrixPipeline, MissingSideRecordFailsAfterVehicleOut)
{
    writePassage("p$", 40, false);
    runOffline("p$");
    EXPECT_EQ(events, QStringList({ "out", "failed" }));
}

TEST_F(GantrixPipeline, SpeedAtTheLimitPassesAboveItFails)
{
    writePassage("p$");
    engine->SetLimitVelocity(1000.0f);
    runOffline("p$");
    EXPECT_TRUE(events.contains("complete"));
    EXPECT_FLOAT_EQ(engine->LeftSpeed(), 1000.0f);

    events.clear();
    engine->SetLimitVelocity(999.0f);
    runOffline("p$");
    EXPECT_EQ(events,
        QStringList({ "out", QString::fromUtf8("车辆超过限定速度，测量不成功！"), "overspeed" }));
}

TEST_F(GantrixPipeline, NothingHappensWithoutAFallingEdge)
{
    writePassage("p$");
    engine->SetRecordPrefix("p$");
    for (auto [before, now] : { std::pair { false, false }, { true, true }, { false, true } }) {
        engine->SetPresentBefore(before);
        engine->SetPresentNow(now);
        EXPECT_TRUE(engine->ProcessPassage());
    }
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(GantrixPipeline, ATrailerStepWithoutValuesIsNoVehicle)
{
    writePassage("p$", 40);
    engine->SetBodyType(3);
    runOffline("p$");
    // Too few frames for the trailer step: every trailer value stays 0, and
    // that is no result.
    EXPECT_TRUE(events.contains(QString::fromUtf8("计算箱式挂车完成")));
    EXPECT_FALSE(events.contains("complete"));
    EXPECT_EQ(events.last(), "novehicle");
    EXPECT_EQ(engine->LastResult(), PassageResult::NoVehicle);
}

// Passages whose frames hold no whole vehicle end as no_vehicle, never as a
// result of 0; their records stay on disk.
TEST_F(GantrixPipeline, APassageWithoutAVehicleIsNoVehicle)
{
    struct Case {
        const char *name;
        int leftFrames, rightFrames;
        int range; // of every beam: 6000 the empty lane, 2500 a body
    } cases[] = {
        { "no frames", 0, 0, 2500 },
        { "single frame", 1, 1, 2500 },
        { "frames of the empty lane", 40, 40, 6000 },
    };
    for (const Case &c : cases) {
        for (bool left : { true, false }) {
            RecordBuilder b;
            b.left = left;
            b.offset = left ? -1708 : 1708;
            for (int i = 0; i < (left ? c.leftFrames : c.rightFrames); ++i) {
                RecordBuilder::Frame fr { 100.0 + 0.25 * i, 30000 - 250 * i, {} };
                for (int k = 0; k < b.beamCount(); ++k)
                    fr.beams.push_back(k > 60 ? c.range : 6000);
                b.frames.push_back(fr);
            }
            ASSERT_TRUE(b.write(QString("p$") + (left ? "1.rec" : "0.rec")));
        }
        events.clear();
        runOffline("p$");
        EXPECT_EQ(events.first(), "out") << c.name;
        EXPECT_EQ(events.last(), "novehicle") << c.name;
        EXPECT_FALSE(events.contains("complete")) << c.name;
        EXPECT_EQ(engine->LastResult(), PassageResult::NoVehicle) << c.name;
        EXPECT_TRUE(QFile::exists("p$0.rec") && QFile::exists("p$1.rec")) << c.name;
    }
    // The same engine measures a whole vehicle afterwards.
    writePassage("p$");
    events.clear();
    runOffline("p$");
    EXPECT_TRUE(events.contains("complete"));
    EXPECT_EQ(engine->LastResult(), PassageResult::Ok);
}

TEST_F(GantrixPipeline, LightCurtainWithoutRecordIsReportedAndProcessingGoesOn)
{
    writePassage("p$");
    engine->SetLightCurtainEnabled(true);
    runOffline("p$");
    EXPECT_TRUE(events.contains(QString::fromUtf8("无法计算销轴位置！")));
    EXPECT_TRUE(events.contains("complete"));
    EXPECT_EQ(engine->KingpinPosition(), 0);
}

} // namespace
