#include "engine/algorithms/KingpinLocator.h"
#include "engine/Passage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Distance of reading i: the vehicle front approaches 50 mm per reading.
int distanceOf(int i)
{
    return 20000 - 50 * i;
}

// Writes a light-curtain record: one line per reading with time, front distance
// and 96 beam states of which `blocked[i]` are '0'.
QString writeRecord(
    const QTemporaryDir &dir, const std::vector<int> &blocked, const char *lineEnd = "\n")
{
    static int serial = 0; // one file per record, several records per directory
    const QString path = dir.filePath(QStringLiteral("R%1Pin.rec").arg(++serial));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return path;
    for (size_t i = 0; i < blocked.size(); ++i) {
        const QByteArray states = QByteArray(blocked[i], '0') + QByteArray(96 - blocked[i], '1');
        file.write(QByteArray::number(12345.6 + 0.04 * static_cast<double>(i), 'g', 6) + '\t'
            + QByteArray::number(distanceOf(static_cast<int>(i))) + '\t' + states + lineEnd);
    }
    return path;
}

// `count` readings, blocked by `value` over each [from, to] run.
std::vector<int> readings(int count, const std::vector<std::pair<int, int>> &runs, int value = 96)
{
    std::vector<int> blocked(count, 0);
    for (const auto &[from, to] : runs) {
        for (int i = from; i <= to; ++i)
            blocked[i] = value;
    }
    return blocked;
}

} // namespace

struct RunCase {
    const char *name;
    std::vector<std::pair<int, int>> runs; // fully blocked readings
    bool found;
    int position;
};

class KingpinRuns : public ::testing::TestWithParam<RunCase>
{
};

// A run of fully blocked readings [A, B] smooths to [A+1, B-1], so its travel
// is 50 (B - A - 2) mm.
TEST_P(KingpinRuns, AcceptsOnlyRunsBetween300And1000mm)
{
    const RunCase &c = GetParam();
    QTemporaryDir dir;
    Passage p;
    p.kingpinPosition = 123;
    EXPECT_EQ(KingpinLocator::ReadPinRecord(p, writeRecord(dir, readings(60, c.runs))), c.found);
    EXPECT_EQ(p.kingpinPosition, c.position);
}

INSTANTIATE_TEST_SUITE_P(Travel, KingpinRuns,
    ::testing::Values(RunCase { "exactly300", { { 10, 18 } }, false, 0 },
        RunCase { "350", { { 10, 19 } }, true, (19450 + 19100) / 2 },
        RunCase { "exactly1000", { { 10, 32 } }, false, 0 },
        RunCase { "950", { { 10, 31 } }, true, (19450 + 18500) / 2 },
        RunCase { "rejected300ThenNext", { { 5, 13 }, { 30, 40 } }, true, 18250 },
        RunCase { "rejected1000ThenNext", { { 3, 25 }, { 30, 40 } }, true, 18250 },
        RunCase { "tooShortRunOnly", { { 10, 12 } }, false, 0 },
        RunCase { "runStillOpenAtTheEnd", { { 50, 59 } }, false, 0 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(KingpinLocator, StrongReadingsGiveTheirMeanDistance)
{
    // Readings of 80 smooth to [A+2, B-2] = [12, 19] (350 mm). Readings of 85
    // and more at 13, 14, 16 count; 84 at 15 does not.
    std::vector<int> blocked = readings(60, { { 10, 21 } }, 80);
    blocked[13] = 85;
    blocked[14] = 96;
    blocked[15] = 84;
    blocked[16] = 85;
    QTemporaryDir dir;
    Passage p;
    ASSERT_TRUE(KingpinLocator::ReadPinRecord(p, writeRecord(dir, blocked)));
    EXPECT_EQ(p.kingpinPosition, (19350 + 19300 + 19200) / 3); // 19283, truncated
}

TEST(KingpinLocator, RunWithoutStrongReadingGivesItsMiddleSample)
{
    QTemporaryDir dir;
    Passage p;
    ASSERT_TRUE(
        KingpinLocator::ReadPinRecord(p, writeRecord(dir, readings(60, { { 10, 21 } }, 80))));
    EXPECT_EQ(p.kingpinPosition, distanceOf((12 + 19) / 2));
}

TEST(KingpinLocator, CurtainSpanFromFirstToLastFiveOccupiedReadings)
{
    // Occupied 3 … 20; the four readings 40 … 43 are too few to count.
    std::vector<int> blocked = readings(60, { { 3, 20 } });
    for (int i = 40; i <= 43; ++i)
        blocked[i] = 1;
    QTemporaryDir dir;
    Passage p;
    ASSERT_TRUE(KingpinLocator::ReadPinRecord(p, writeRecord(dir, blocked, "\r\n")));
    EXPECT_EQ(p.curtainSpan, distanceOf(3) - distanceOf(20));
    EXPECT_EQ(p.kingpinPosition, (distanceOf(4) + distanceOf(19)) / 2);
}

TEST(KingpinLocator, RecordsThatCannotGiveAPosition)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        QString path;
        int span;
    };
    const Case cases[] = {
        { "missing file", dir.filePath(QStringLiteral("none/Pin.rec")), 55 },
        { "ten readings", writeRecord(dir, readings(10, { { 0, 9 } })), 55 },
        { "eleven readings, nothing blocked", writeRecord(dir, readings(11, {})), 0 },
    };
    for (const Case &c : cases) {
        Passage p;
        p.kingpinPosition = 123;
        p.curtainSpan = 55;
        EXPECT_FALSE(KingpinLocator::ReadPinRecord(p, c.path)) << c.name;
        EXPECT_EQ(p.kingpinPosition, 0) << c.name;
        EXPECT_EQ(p.curtainSpan, c.span) << c.name;
    }
}

TEST(KingpinLocator, ShortAndEmptyLinesReadAsUnblockedReadings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odd.rec"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\n1.5\n1.5\t19000\n");
    for (int i = 0; i < 20; ++i)
        file.write(
            "2.0\t" + QByteArray::number(18000 - 50 * i) + "\t" + QByteArray(96, '0') + "\n");
    file.close();
    Passage p;
    // Readings 3 … 22 are blocked: the smoothed run starts at 4 and is still
    // open at the last smoothed reading, so no run is closed.
    EXPECT_FALSE(KingpinLocator::ReadPinRecord(p, path));
    EXPECT_EQ(p.curtainSpan, 18000 - (18000 - 50 * 19));
}
