// The station while it is busy: the side frames of a recorded passage are
// handed to two real side scanners on a driver thread, each with the time it
// arrived, while the engine measures the passage before on its pipeline thread
// (held there by the test for as long as it needs). No vehicle may come out
// short, a lane that was empty meanwhile is ready at once, and every vehicle
// seen has its result.
#include "ScannerPeer.h"
#include "engine/WorkingDirectory.h"
#include "support/TestData.h"

#include "acquisition/DistanceHistory.h"
#include "acquisition/DistanceSource.h"
#include "acquisition/ROD4Scanner.h"
#include "acquisition/ROD4ScannerFront.h"
#include "engine/Gantrix.h"
#include "engine/PassageResult.h"
#include "foundation/RecordFile.h"
#include "foundation/RecordTokenizer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <tuple>

// A namespace of its own: the test files of this program are compiled together.
namespace busy_station {

using namespace std::chrono_literals;

struct RecordedFrame {
    int distance = 0;
    std::vector<int> beams;
};

struct RecordedSide {
    std::vector<int> background;
    std::vector<RecordedFrame> frames;
};

// The background line and the frame lines of a side record.
RecordedSide readSide(const QString &path)
{
    RecordedSide side;
    RecordFile file;
    if (!file.open(path))
        return side;
    for (qsizetype i = 1; i < file.lines().size(); ++i) {
        const auto tokens = RecordTokenizer::tokenise(file.lines()[i]);
        RecordedFrame f;
        if (i > 1) {
            if (tokens.size() <= 4)
                continue;
            f.distance = RecordTokenizer::toInt(tokens[2]);
        }
        for (int t = i == 1 ? 0 : 3; t + 1 < tokens.size(); ++t)
            f.beams.push_back(RecordTokenizer::toInt(tokens[t]));
        if (i == 1)
            side.background = std::move(f.beams);
        else
            side.frames.push_back(std::move(f));
    }
    return side;
}

// The front distances of the lane, each with the time it arrived.
class RecordedFront : public DistanceSource
{
public:
    int currentDistance() const override { return m_current.load(); }
    std::optional<int> distanceAt(double time) const override { return m_history.at(time); }
    void add(double time, int distance)
    {
        m_history.add(time, distance);
        m_current.store(distance);
    }

private:
    DistanceHistory m_history;
    std::atomic<int> m_current { 0 };
};

// A front scanner without a device: the distances come from RecordedFront.
class SilentFront : public ROD4ScannerFront
{
public:
    bool initialize() override { return false; }
    void openRecord(const QString &) override { }
    void closeRecord() override { }
};

template <typename Predicate> bool waitFor(Predicate done, std::chrono::milliseconds limit = 60s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class BusyStation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString sample = TestData::path("passages/car_sedan/Datas/1/R20261213_101530$");
        m_left = readSide(sample + "1.rec");
        m_right = readSide(sample + "0.rec");
        ASSERT_EQ(m_left.frames.size(), 115u);
        ASSERT_EQ(m_right.frames.size(), m_left.frames.size());
        QFile expectedFile(TestData::path("passages/car_sedan/expected.json"));
        ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly));
        m_expected = QJsonDocument::fromJson(expectedFile.readAll()).object()["measure"].toObject();
        ASSERT_TRUE(QDir().mkpath("Datas/1"));

        Gantrix::Devices d;
        auto left = std::make_unique<ROD4Scanner>(true);
        auto right = std::make_unique<ROD4Scanner>(false);
        leftScanner = left.get();
        rightScanner = right.get();
        d.left = std::move(left);
        d.right = std::move(right);
        d.front = std::make_unique<SilentFront>();
        engine = std::make_unique<Gantrix>(std::move(d));
        engine->SetBodyType(1);
        engine->SetImageFolder(m_wd.filePath("images"));
        for (auto [scanner, side, offset] : { std::tuple { leftScanner, &m_left, -1708 },
                 std::tuple { rightScanner, &m_right, 1708 } }) {
            scanner->setBeamWindow(265, 500, 0);
            scanner->geometry().height = 4500;
            scanner->geometry().offset = offset;
            scanner->geometry().background = side->background;
            scanner->geometry().backgroundValid = true;
            scanner->setEngine(engine.get());
            scanner->setStationLock(&engine->StationLock());
            scanner->setDistanceSource(&m_front);
            scanner->setState(6);
        }
        watchEngine();
    }

    void TearDown() override
    {
        releasePipeline();
        engine->WaitForPipeline();
    }

    void watchEngine()
    {
        Gantrix *e = engine.get();
        QObject::connect(
            e, &Gantrix::VehicleIn, e, [this] { ++in; }, Qt::DirectConnection);
        // The test decides how long the pipeline takes: it waits here, at its
        // start, while the test plays frames.
        QObject::connect(
            e, &Gantrix::VehicleOut, e,
            [this] {
                std::unique_lock lock(m_gateLock);
                ++pipelinesStarted;
                m_gate.notify_all();
                m_gate.wait(lock, [this] { return !m_hold; });
            },
            Qt::DirectConnection);
        QObject::connect(
            e, &Gantrix::ScanComplete, e,
            [this](int length, int width, int height, int, int, int, int, const std::string &) {
                std::lock_guard lock(m_resultsLock);
                m_sizes.push_back({ length, width, height });
                ++results;
            },
            Qt::DirectConnection);
        for (auto signal : { &Gantrix::NoVehicle, &Gantrix::SeveralVehicles,
                 &Gantrix::VehicleSpeedIsOverSpeed, &Gantrix::FileReadFailed }) {
            QObject::connect(
                e, signal, e,
                [this, signal] {
                    std::lock_guard lock(m_resultsLock);
                    m_failures.push_back(
                        signal == &Gantrix::SeveralVehicles ? "several_vehicles" : "other");
                    ++results;
                },
                Qt::DirectConnection);
        }
        QObject::connect(
            e, &Gantrix::NotMeasured, e,
            [this](int reason, const QDateTime &) {
                std::lock_guard lock(m_resultsLock);
                m_notMeasured.push_back(reason);
            },
            Qt::DirectConnection);
    }

    void holdPipeline()
    {
        std::lock_guard lock(m_gateLock);
        m_hold = true;
    }
    void releasePipeline()
    {
        std::lock_guard lock(m_gateLock);
        m_hold = false;
        m_gate.notify_all();
    }

    // Frames are handled on a thread of their own, as a driver's thread
    // handles them: the engine then measures each passage on its pipeline
    // thread.
    void onDriverThread(const std::function<void()> &frames)
    {
        std::thread driver(frames);
        driver.join();
    }

    // One frame of both sides, arriving 40 ms after the one before; a vehicle
    // frame's front distance arrives just before it.
    void frame(const std::vector<int> &left, const std::vector<int> &right, int distance)
    {
        m_clock += 0.04;
        if (distance > 0)
            m_front.add(m_clock - 0.01, distance);
        for (auto [scanner, beams] :
            { std::pair { leftScanner, &left }, std::pair { rightScanner, &right } }) {
            QByteArray telegram = ScannerPeer::polar(++m_scan, *beams);
            telegram = telegram.mid(1, telegram.size() - 2);
            scanner->handleTelegram(telegram.constData(), int(telegram.size()), m_clock);
        }
    }
    void emptyLane(int frames)
    {
        onDriverThread([&] {
            for (int i = 0; i < frames; ++i)
                frame(m_left.background, m_right.background, 0);
        });
    }
    // Frames [from, to) of the recorded car.
    void car(size_t from = 0, size_t to = 115)
    {
        onDriverThread([&] {
            for (size_t k = from; k < to; ++k)
                frame(m_left.frames[k].beams, m_right.frames[k].beams, m_left.frames[k].distance);
        });
    }

    void armOnEmptyLane()
    {
        ASSERT_TRUE(engine->StartMeasure());
        emptyLane(30);
        ASSERT_FALSE(engine->WaitingForEmptyLane());
    }

    void expectWholeCar(size_t result)
    {
        std::lock_guard lock(m_resultsLock);
        ASSERT_GT(m_sizes.size(), result);
        EXPECT_EQ(m_sizes[result][0], m_expected["length"].toInt()) << "result " << result;
        EXPECT_EQ(m_sizes[result][1], m_expected["width"].toInt()) << "result " << result;
        EXPECT_EQ(m_sizes[result][2], m_expected["height"].toInt()) << "result " << result;
    }

    std::vector<int> notMeasured()
    {
        std::lock_guard lock(m_resultsLock);
        return m_notMeasured;
    }
    std::vector<std::string> failures()
    {
        std::lock_guard lock(m_resultsLock);
        return m_failures;
    }

    WorkingDirectory m_wd;
    ROD4Scanner *leftScanner = nullptr;
    ROD4Scanner *rightScanner = nullptr;
    std::unique_ptr<Gantrix> engine;
    std::atomic<int> in { 0 };
    std::atomic<int> results { 0 };
    std::atomic<int> pipelinesStarted { 0 };

private:
    RecordedSide m_left;
    RecordedSide m_right;
    QJsonObject m_expected;
    RecordedFront m_front;
    double m_clock = 1000.0;
    int m_scan = 0;
    std::mutex m_gateLock;
    std::condition_variable m_gate;
    bool m_hold = false;
    std::mutex m_resultsLock;
    std::vector<std::array<int, 3>> m_sizes;
    std::vector<std::string> m_failures;
    std::vector<int> m_notMeasured;
};

// A car enters while the one before is still being measured: it is waited out
// and reported, never measured from the frames that came after the station
// was armed. The next car is measured whole.
TEST_F(BusyStation, AVehicleEnteringDuringTheComputationIsWaitedOutNeverShort)
{
    armOnEmptyLane();
    holdPipeline();
    car();
    emptyLane(29);
    ASSERT_TRUE(waitFor([&] { return pipelinesStarted.load() == 1; }));
    EXPECT_TRUE(engine->Busy());
    // The next car enters while the first is measured; the station is armed
    // again meanwhile, as the headless station does on the result.
    ASSERT_TRUE(engine->StartMeasure());
    emptyLane(10);
    car(0, 60);
    releasePipeline();
    ASSERT_TRUE(waitFor([&] { return results.load() == 1 && !engine->Busy(); }));
    expectWholeCar(0);
    car(60, 115);
    emptyLane(29);
    EXPECT_EQ(in.load(), 1) << "no passage began in the middle of the car";
    EXPECT_EQ(notMeasured(), std::vector<int> { PassageResult::WhileBusy });
    EXPECT_FALSE(engine->WaitingForEmptyLane());

    car();
    EXPECT_EQ(in.load(), 2);
    emptyLane(29);
    ASSERT_TRUE(waitFor([&] { return results.load() == 2 && !engine->Busy(); }));
    expectWholeCar(1);
    EXPECT_TRUE(failures().empty());
}

// The lane stays empty while the passage is measured: armed again, the
// station measures the next car from the very next frame.
TEST_F(BusyStation, ALaneEmptyDuringTheComputationIsReadyAtOnce)
{
    armOnEmptyLane();
    holdPipeline();
    car();
    emptyLane(29);
    ASSERT_TRUE(waitFor([&] { return pipelinesStarted.load() == 1; }));
    emptyLane(5);
    releasePipeline();
    ASSERT_TRUE(waitFor([&] { return results.load() == 1 && !engine->Busy(); }));
    ASSERT_TRUE(engine->StartMeasure());

    car(0, 1);
    EXPECT_EQ(in.load(), 2) << "the car's first frame begins its passage";
    car(1, 115);
    emptyLane(29);
    ASSERT_TRUE(waitFor([&] { return results.load() == 2 && !engine->Busy(); }));
    expectWholeCar(0);
    expectWholeCar(1);
    EXPECT_TRUE(notMeasured().empty());
}

// Measured, the station waits for the operator's next start: a car going by
// meanwhile is reported as not armed for, not as one that came while the
// station was busy.
TEST_F(BusyStation, AVehicleBeforeTheNextStartIsReportedAsNotArmedFor)
{
    armOnEmptyLane();
    car();
    emptyLane(29);
    ASSERT_TRUE(waitFor([&] { return results.load() == 1 && !engine->Busy(); }));
    emptyLane(5);
    car();
    emptyLane(29);
    EXPECT_EQ(notMeasured(), std::vector<int> { PassageResult::WhileNotArmed });
    EXPECT_EQ(in.load(), 1);
    EXPECT_STREQ(PassageResult::reasonName(PassageResult::WhileNotArmed), "not_armed");
}

// Two cars a short gap apart (fewer empty frames than end a passage) make one
// passage: it is said to hold several vehicles, not measured and not taken for
// a speeding one.
TEST_F(BusyStation, TwoVehiclesAShortGapApartAreSeveralVehicles)
{
    armOnEmptyLane();
    car();
    emptyLane(12);
    car();
    emptyLane(29);
    ASSERT_TRUE(waitFor([&] { return results.load() == 1 && !engine->Busy(); }));
    EXPECT_EQ(in.load(), 1);
    EXPECT_EQ(failures(), std::vector<std::string> { "several_vehicles" });
    EXPECT_EQ(engine->LastResult(), PassageResult::SeveralVehicles);
}

// A car in the lane when the station is armed: waited out and reported as
// such, once it has left.
TEST_F(BusyStation, AVehicleInTheLaneWhenArmedIsReportedWhenItHasLeft)
{
    emptyLane(30);
    car(0, 50);
    ASSERT_TRUE(engine->StartMeasure());
    car(50, 115);
    EXPECT_TRUE(notMeasured().empty()) << "reported once it has left";
    emptyLane(29);
    EXPECT_EQ(notMeasured(), std::vector<int> { PassageResult::InLaneWhenArmed });
    EXPECT_EQ(in.load(), 0);
    car();
    emptyLane(29);
    ASSERT_TRUE(waitFor([&] { return results.load() == 1 && !engine->Busy(); }));
    expectWholeCar(0);
}

} // namespace busy_station
