#include "ScannerPeer.h"
#include "engine/WorkingDirectory.h"
#include "support/TestData.h"

#include "acquisition/ROD4Scanner.h"
#include "acquisition/ROD4ScannerFront.h"
#include "acquisition/serial/StationClock.h"
#include "engine/Gantrix.h"
#include "foundation/BeamTables.h"
#include "foundation/RecordFile.h"
#include "foundation/RecordTokenizer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Frame {
    int distance = 0;
    std::vector<int> beams;
};

// The frame lines of a side record: front distance and beams.
std::vector<Frame> recordFrames(const QString &path, std::vector<int> *background = nullptr)
{
    RecordFile file;
    std::vector<Frame> frames;
    if (!file.open(path))
        return frames;
    for (qsizetype i = 1; i < file.lines().size(); ++i) {
        const auto tokens = RecordTokenizer::tokenise(file.lines()[i]);
        Frame f;
        const int from = i == 1 ? 0 : 3;
        if (i > 1) {
            if (tokens.size() <= 4)
                continue;
            f.distance = RecordTokenizer::toInt(tokens[2]);
        }
        for (int t = from; t + 1 < tokens.size(); ++t)
            f.beams.push_back(RecordTokenizer::toInt(tokens[t]));
        if (i == 1) {
            if (background)
                *background = f.beams;
        } else {
            frames.push_back(std::move(f));
        }
    }
    return frames;
}

template <typename Predicate> bool waitFor(Predicate done, std::chrono::milliseconds limit = 15s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The front scanner's view of a vertical face at `distance` along the lane:
// the near-horizontal beams that reach it before the empty lane.
std::vector<int> frontView(const std::vector<int> &background, int start, int distance)
{
    std::vector<int> ranges = background;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const double c = std::fabs(BeamTables::cosOf(start + int(i)));
        if (c < 0.9)
            continue;
        int r = int(std::ceil(distance / c));
        while (int(std::trunc(r * c)) < distance)
            ++r;
        while (int(std::trunc((r - 1) * c)) >= distance)
            --r;
        if (background[i] - r > 60)
            ranges[i] = r;
    }
    return ranges;
}

} // namespace

// The station measures a recorded sedan passage streamed by three fake scanners
// on loopback, with bad input on the side links: noise before STX, a telegram
// split across reads, two telegrams in one read, a one-byte read, megabytes of
// garbage, a telegram shorter than its layout. Every good frame reaches the
// record exactly as sent, and the result equals the offline measurement of
// the same passage.
TEST(LiveStation, MeasuresAStreamedPassageAndRecordsEveryGoodFrame)
{
    const QString sample = TestData::path("passages/car_sedan/Datas/1/R20261213_101530$");
    std::vector<int> leftBackground, rightBackground;
    const std::vector<Frame> left = recordFrames(sample + "1.rec", &leftBackground);
    const std::vector<Frame> right = recordFrames(sample + "0.rec", &rightBackground);
    ASSERT_EQ(left.size(), 115u);
    ASSERT_EQ(right.size(), left.size());

    WorkingDirectory wd;
    ScannerPeer leftPeer("127.0.0.1");
    ScannerPeer rightPeer("127.0.0.2", leftPeer.port());
    ScannerPeer frontPeer("127.0.0.1");
    ASSERT_TRUE(rightPeer.isListening());
    wd.writeStationFile(
        "[TCP]\nIPLeft=127.0.0.1\nIPRight=127.0.0.2\nPort=" + QByteArray::number(leftPeer.port())
        + "\nIPFront=127.0.0.1\nFrontPort=" + QByteArray::number(frontPeer.port())
        + "\n[Connection]\nProtocol=ASCII_POLAR\n[Calibration]\nHeightLeft=4500\nHeightRight=4500\n"
          "FrontStart=280\nFrontEnd=515\nFrontX=60000\nFrontY=1900\nHeightFront=1900\n"
          "Front2Start=20000\n[LED]\nLimitVelocity=100000\n");
    ASSERT_TRUE(QDir().mkpath("Datas/1"));

    StationClock clock;
    Gantrix engine;
    engine.SetBodyType(1);
    // The fake scanners pause their stream while the test waits for the
    // pipeline: they are not to count as lost meanwhile.
    engine.SetSupervisionTimes(600000, 2000);
    engine.SetImageFolder(wd.filePath("images"));
    std::atomic<int> completed { 0 };
    std::atomic<int> failed { 0 };
    int length = 0, width = 0, height = 0;
    QObject::connect(
        &engine, &Gantrix::ScanComplete, &engine,
        [&](int l, int w, int h, int, int, int, int, const std::string &) {
            length = l;
            width = w;
            height = h;
            ++completed;
        },
        Qt::DirectConnection);
    QObject::connect(
        &engine, &Gantrix::FileReadFailed, &engine, [&] { ++failed; }, Qt::DirectConnection);
    QObject::connect(
        &engine, &Gantrix::VehicleSpeedIsOverSpeed, &engine, [&] { ++failed; },
        Qt::DirectConnection);

    ASSERT_TRUE(engine.InitSystem());
    EXPECT_EQ(engine.Status(), 3);
    for (ScannerPeer *peer : { &leftPeer, &rightPeer, &frontPeer })
        ASSERT_TRUE(peer->waitForCommand("M+"));
    ASSERT_TRUE(engine.BuildSyntheticBackground());
    ASSERT_TRUE(engine.StartMeasure());
    EXPECT_EQ(engine.Status(), 9);
    ROD4ScannerFront *front = engine.FrontScanner();
    const std::vector<int> frontBackground = front->background();

    int scan = 0;
    auto sendSides = [&](const std::vector<int> &l, const std::vector<int> &r) {
        EXPECT_TRUE(leftPeer.send(ScannerPeer::polar(++scan, l)));
        EXPECT_TRUE(rightPeer.send(ScannerPeer::polar(scan, r)));
    };
    auto showFront = [&](int distance) {
        frontPeer.send(ScannerPeer::polar(++scan, frontView(frontBackground, 280, distance)));
        return waitFor([&] { return front->currentDistance() == distance; });
    };
    auto emptyLane = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            frontPeer.send(ScannerPeer::polar(++scan, frontBackground));
            sendSides(leftBackground, rightBackground);
            std::this_thread::sleep_for(40ms);
        }
    };

    emptyLane(5);
    // Garbage before the passage: a few MB of noise without control bytes, then
    // an STX whose ETX never comes within the receive buffer.
    std::mt19937 random(11);
    QByteArray noise(3 * 1024 * 1024, '\0');
    for (char &c : noise)
        c = char('A' + random() % 50);
    leftPeer.send(noise);
    leftPeer.send("\x02" + noise.left(9000));
    rightPeer.send(ScannerPeer::framed("0000000001 001 04500"));
    // The station arms once both sides have shown 29 frames of the empty lane.
    emptyLane(30);
    ROD4Scanner *leftScanner = engine.LeftScanner();
    ROD4Scanner *rightScanner = engine.RightScanner();
    // Both side threads have worked through everything sent so far.
    auto caughtUp = [&](double since) {
        return waitFor([&] {
            return leftScanner->currentTime() >= since && rightScanner->currentTime() >= since;
        });
    };
    const double before = StationClock::now();
    emptyLane(1);
    ASSERT_TRUE(caughtUp(before));
    ASSERT_EQ(engine.RecordPrefix(), QString()) << "no vehicle yet";

    for (size_t k = 0; k < left.size(); ++k) {
        ASSERT_TRUE(showFront(left[k].distance)) << k;
        const double sentAt = StationClock::now();
        const QByteArray l = ScannerPeer::polar(++scan, left[k].beams);
        const QByteArray r = ScannerPeer::polar(scan, right[k].beams);
        switch (k % 10) {
        case 3: // noise before STX
            leftPeer.send("\x03\x03junk" + l);
            rightPeer.send("tail of a lost telegram\x03" + r);
            break;
        case 5: // split across reads, one byte first
            leftPeer.send(l.left(1));
            rightPeer.send(r.left(700));
            std::this_thread::sleep_for(15ms);
            leftPeer.send(l.mid(1));
            rightPeer.send(r.mid(700));
            break;
        case 7: { // two telegrams in one read: an empty-lane frame first
            const QByteArray lastEmptyLeft = ScannerPeer::polar(++scan, leftBackground);
            leftPeer.send(lastEmptyLeft + l);
            rightPeer.send(ScannerPeer::framed("M+") + r);
            break;
        }
        default:
            leftPeer.send(l);
            rightPeer.send(r);
        }
        ASSERT_TRUE(caughtUp(sentAt)) << k;
        std::this_thread::sleep_for(35ms);
    }
    emptyLane(40);
    ASSERT_TRUE(waitFor([&] { return completed + failed > 0; }, 60s));
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(completed, 1);

    const QString prefix = engine.RecordPrefix();
    ASSERT_TRUE(prefix.startsWith("Datas//1//R")) << prefix.toStdString();
    // Every good frame line as sent, in order, with the distance it was tagged with.
    for (const auto &[file, sent] :
        { std::pair { "1.rec", &left }, std::pair { "0.rec", &right } }) {
        const std::vector<Frame> written = recordFrames(prefix + file);
        ASSERT_EQ(written.size(), sent->size()) << file;
        for (size_t k = 0; k < written.size(); ++k) {
            EXPECT_EQ(written[k].beams, (*sent)[k].beams) << file << " frame " << k;
            EXPECT_EQ(written[k].distance, (*sent)[k].distance) << file << " frame " << k;
        }
    }
    RecordFile frontRecord;
    ASSERT_TRUE(frontRecord.open(prefix + "F.rec"));
    EXPECT_EQ(frontRecord.lines().value(0), QByteArrayView("280\t515\t1900"));
    // One line per front frame from the one that preceded the first side frame on.
    EXPECT_EQ(frontRecord.lines().size(), qsizetype(2 + left.size() - 1));

    // The same rules offline on the sample give the expected values.
    QFile expectedFile(TestData::path("passages/car_sedan/expected.json"));
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly));
    const QJsonObject expected
        = QJsonDocument::fromJson(expectedFile.readAll()).object()["measure"].toObject();
    EXPECT_EQ(width, expected["width"].toInt());
    EXPECT_EQ(height, expected["height"].toInt());
    EXPECT_EQ(length, expected["length"].toInt());
    EXPECT_EQ(engine.Status(), 8) << "the scanners stand by until armed again";

    // The front scanner closes mid-telegram; the station keeps running.
    frontPeer.send(QByteArray("\x02") + "0000000009 001 0100");
    frontPeer.closeClient();
    EXPECT_TRUE(engine.StartMeasure());
    emptyLane(3);
    EXPECT_TRUE(engine.ShutdownSystem());
    EXPECT_EQ(engine.Status(), 1);
    EXPECT_TRUE(leftPeer.waitForClose());
}
