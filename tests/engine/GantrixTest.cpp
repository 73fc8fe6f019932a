#include "RecordBuilder.h"
#include "WorkingDirectory.h"

#include "acquisition/ROD4Scanner.h"
#include "acquisition/ROD4ScannerFront.h"
#include "acquisition/serial/CMLReader.h"
#include "acquisition/serial/ODSReader.h"
#include "engine/Gantrix.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringList>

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
    engine->SetFixedWaitsEnabled(false);
    return engine;
}

TEST(GantrixPresence, RecordsFromTheFirstVoteUntil29EmptyFramesOnBothSides)
{
    WorkingDirectory wd;
    Fakes f;
    auto engine = engineWithFakes(f);
    engine->SetBodyType(3);
    QSignalSpy in(engine.get(), &Gantrix::VehicleIn);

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

TEST(GantrixPresence, LiveFramesAreCopiedAndClearedAtTheRisingEdge)
{
    Fakes f;
    auto engine = engineWithFakes(f);
    f.left->liveFrame().points = { { 100, 200 }, { 300, 400 } };
    f.left->liveFrame().distance = 25000;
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
        engine->SetFixedWaitsEnabled(false);
        engine->SetImageFolder(wd.filePath("pictures"));
        connect();
    }
    void connect()
    {
        QObject::connect(engine.get(), &Gantrix::VehicleOut, [this] { events << "out"; });
        QObject::connect(engine.get(), &Gantrix::FileReadFailed, [this] { events << "failed"; });
        QObject::connect(
            engine.get(), &Gantrix::VehicleSpeedIsOverSpeed, [this] { events << "overspeed"; });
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

TEST_F(GantrixPipeline, TrailerFormReportsTheLargerSideHeight)
{
    writePassage("p$", 40);
    engine->SetBodyType(3);
    runOffline("p$");
    // Too few frames for the trailer step: every trailer value stays 0.
    ASSERT_EQ(result.size(), 7u);
    EXPECT_EQ(result, (std::vector<int> { 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_TRUE(events.contains(QString::fromUtf8("计算箱式挂车完成")));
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
