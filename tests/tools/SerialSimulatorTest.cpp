/*
 * Tests the serial-line simulators for the light curtain and the ODS sensor, first as plain
 * functions (message bytes, pattern and distance lookup) and then end to end against the station's
 * own readers. Each end-to-end test first creates a StationFolder, which makes a temporary folder
 * the current directory. mapToPort is then given the station file inside that folder before the
 * reader is built and initialised. eventually polls a condition every 2 ms because the readers
 * work asynchronously. sampleRecord supplies a recorded passage from the source tree's samples.
 */
#include "serialsim/LightCurtainSimulator.h"
#include "serialsim/OdsSimulator.h"

#include "acquisition/serial/LightCurtainReader.h"
#include "acquisition/serial/OdsReader.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {

// Checks the condition before each timeout test, so a condition that already holds returns true at
// once without sleeping. Otherwise it retries every 2 ms until timeoutMs has passed and then
// returns false.
bool eventually(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(2);
    }
    return true;
}

// Returns the first file below samples/Datas whose name ends in suffix, in the iterator's unsorted
// order. It returns an empty QString when there is none, and the callers' ASSERT on the load
// result then fails.
QString sampleRecord(const char *suffix)
{
    QDirIterator it(QStringLiteral(GANTRIX_SOURCE_DIR "/samples/Datas"), { QString("*") + suffix },
        QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

class StationFolder
{
public:
    StationFolder()
        : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
    }
    ~StationFolder() { QDir::setCurrent(m_previous); }
    QString stationFile() const { return m_dir.filePath("VUD4odorOreruv.ini"); }

private:
    // Declared before m_previous, so it is destroyed after the destructor body has already moved
    // the current directory back out of it.
    QTemporaryDir m_dir;
    QString m_previous;
};

// Bits go most significant first: 00000000 gives 0x00, 11111111 gives 0xff, 01010101 gives 0x55,
// and the seven-bit tail 0000111 is completed with a free beam to 00001111, 0x0f. Beams past the
// pattern's end are therefore sent as 1, so the other eight of the twelve bytes at offsets 3 to 14
// are 0xff; 12 bytes hold the 96 beams.
TEST(LightCurtainSimulator, MessagesCarryThePatternBitsMostSignificantFirst)
{
    QByteArray pattern = QByteArray(8, '0') + QByteArray(8, '1') + "01010101" + "0000111";
    const QByteArray m = LightCurtainSimulator::message(pattern);
    ASSERT_EQ(m.size(), 34);
    EXPECT_EQ(m[0], char(0x20));
    EXPECT_EQ(m.mid(3, 12).toHex(), "00ff550fffffffffffffffff");
}

// The samples are given out of order, so the lookup cannot rely on insertion order. 18400 is 400
// from 18000 and 600 from 19000, so it gets 0101, while 18600 is nearer 19000 and gets 1100. A
// distance just outside the recorded range (17999, 20001), or any distance while no passage is
// active, gives all 96 beams free.
TEST(LightCurtainSimulator, PlaysTheRecordedPatternNearestToTheFrontDistance)
{
    LightCurtainSimulator sim;
    sim.setSamples({ { 20000, "0011" }, { 18000, "0101" }, { 19000, "1100" } });
    const QByteArray allFree(96, '1');
    struct Case {
        int distance;
        bool active;
        QByteArray pattern;
    };
    const Case cases[] = {
        { 18000, true, "0101" },
        { 18400, true, "0101" },
        { 18600, true, "1100" },
        { 20000, true, "0011" },
        { 20001, true, allFree },
        { 17999, true, allFree },
        { 19000, false, allFree },
    };
    for (const Case &c : cases)
        EXPECT_EQ(sim.patternAt(c.distance, c.active), c.pattern) << c.distance;
}

TEST(LightCurtainSimulator, TheStationsReaderSetsItUpAndReadsThePassage)
{
    StationFolder folder;
    LightCurtainSimulator sim;
    ASSERT_TRUE(sim.loadPinRecord(sampleRecord("Pin.rec")));
    ASSERT_TRUE(sim.line().mapToPort(7, folder.stationFile()));
    ASSERT_TRUE(sim.start(20));

    LightCurtainReader reader;
    EXPECT_EQ(reader.initialize(), LightCurtainReader::Ready);
    EXPECT_TRUE(sim.startupVerified());
    EXPECT_EQ(reader.beamPattern(), QByteArray(96, '1')) << "no passage: all beams free";

    // A recorded distance whose message holds no byte that looks like a delimiter.
    int distance = 0;
    QByteArray expected;
    // Steps down from 30000 mm in 100 mm steps to find a recorded pattern with more than 20
    // blocked beams whose message holds exactly one 0x20 byte, the leading one checked above.
    for (int d = 30000; d > 0; d -= 100) {
        const QByteArray p = sim.patternAt(d, true);
        if (p.count('0') > 20 && LightCurtainSimulator::message(p).count(char(0x20)) == 1) {
            distance = d;
            expected = p;
            break;
        }
    }
    ASSERT_GT(distance, 0);
    sim.setFrontDistance(distance);
    sim.setPassageActive(true);
    ASSERT_TRUE(reader.start());
    EXPECT_TRUE(eventually([&] { return reader.beamPattern() == expected; }));
    // The reader is stopped before shutdown, and the test waits until the simulator has received
    // 30 stop bytes.
    reader.setRunning(false);
    reader.stop();
    EXPECT_TRUE(eventually([&] { return sim.stopBytes() == 30; }));
    reader.shutdown();
}

TEST(OdsSimulator, FollowsTheFrontRecordByTime)
{
    StationFolder folder;
    QFile front("F.rec");
    ASSERT_TRUE(front.open(QIODevice::WriteOnly));
    // Two header lines, three timed frames, then a %-delimited trailer; only the three timed
    // frames become track points.
    front.write("280\t500\t1900\n1\t2\t3\t\n"
                "100.0\t30000\t5\t6\t\n"
                "100.5\t29000\t5\t6\t\n"
                "101.5\t28000\t5\t6\t\n"
                "%\n12\tA\n%\n");
    front.close();
    OdsSimulator sim;
    ASSERT_TRUE(sim.loadFrontRecord("F.rec"));
    ASSERT_EQ(sim.track().size(), 3u);
    struct Case {
        double t;
        int distance;
    };
    // Times are relative to the first frame at 100.0 s. 0.25 s lies halfway between 30000 and
    // 29000, giving 29500. 1.0 s lies halfway between the frames at 0.5 s and 1.5 s, giving 28500.
    // Times before 0 or after 1.5 hold the first or last distance.
    for (const Case &c : { Case { -1.0, 30000 }, Case { 0.0, 30000 }, Case { 0.25, 29500 },
             Case { 1.0, 28500 }, Case { 1.5, 28000 }, Case { 9.0, 28000 } })
        EXPECT_EQ(sim.distanceAt(c.t), c.distance) << c.t;
    EXPECT_FALSE(sim.loadFrontRecord("missing.rec"));
    // A reading is the distance as five zero-padded digits followed by CR LF.
    EXPECT_EQ(OdsSimulator::reading(1234), "01234\r\n");
    EXPECT_EQ(OdsSimulator::reading(29998), "29998\r\n");
}

TEST(OdsSimulator, TheStationsOdsReaderTakesItsReadings)
{
    StationFolder folder;
    OdsSimulator sim;
    ASSERT_TRUE(sim.loadFrontRecord(sampleRecord("F.rec")));
    ASSERT_TRUE(sim.line().mapToPort(2, folder.stationFile()));
    // The fixed distance 12345 lies outside the condition checked after play, so the second wait
    // passes only on values from the played track.
    sim.setDistance(12345);
    ASSERT_TRUE(sim.start());

    OdsReader reader;
    ASSERT_TRUE(reader.initialize());
    EXPECT_TRUE(eventually([&] { return reader.currentDistance() == 12345; }));
    sim.play();
    int lo = INT_MAX, hi = 0;
    for (const OdsSimulator::Point &p : sim.track()) {
        lo = std::min(lo, p.distance);
        hi = std::max(hi, p.distance);
    }
    EXPECT_TRUE(eventually([&] {
        const int d = reader.currentDistance();
        return d != 12345 && d >= lo && d <= hi;
    }));
    reader.stop();
    sim.stop();
}

} // namespace
