/*
 * Tests AxleBlock, which appends axle events to a record file as lines of position and code
 * between two "%" lines and reads them back. The first test checks the exact bytes written after
 * the scanner lines, reading the block back once a summary line follows it, and the failure
 * results. The second test gives parse's rules as a table of text and expected events.
 */
#include "foundation/AxleBlock.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An open failure returns an empty array, so a missing file compares as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The block goes after the scanner's lines and comes back as it was written,
// before the summary line that saving appends later.
TEST(AxleBlockTest, AppendedBlockIsReadBackFromTheFrontRecord)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("R20260101_101010$F.rec");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("280\t515\t1900\n1\t2\t\n1234.52\t30000\t5\t6\t\n");
    f.close();

    // Events are written in the order given, and the negative position is kept.
    const std::vector<AxleEvent> events { { 10500, 'B' }, { 10520, 'C' }, { -40, 'A' } };
    ASSERT_TRUE(AxleBlock::append(path, events));
    QFile summary(path);
    ASSERT_TRUE(summary.open(QIODevice::Append));
    summary.write("%01201605080007\t12110\t2490\t3990\t\t\t\tadmin\tstation\t01\t2016-0508 "
                  "09:30\t1\n");
    summary.close();

    EXPECT_EQ(readAll(path),
        "280\t515\t1900\n1\t2\t\n1234.52\t30000\t5\t6\t\n%\n10500\tB\n10520\tC\n-40\tA\n%\n"
        "%01201605080007\t12110\t2490\t3990\t\t\t\tadmin\tstation\t01\t2016-0508 09:30\t1\n");
    // The vector starts with one event to show read appends to it rather than replacing it.
    std::vector<AxleEvent> back { { 1, 'X' } };
    ASSERT_TRUE(AxleBlock::read(path, back));
    const std::vector<AxleEvent> expected { { 1, 'X' }, { 10500, 'B' }, { 10520, 'C' },
        { -40, 'A' } };
    EXPECT_EQ(back, expected);

    std::vector<AxleEvent> none;
    // A missing file makes read fail and leaves the vector empty; append fails when the folder
    // does not exist.
    EXPECT_FALSE(AxleBlock::read(dir.filePath("missing$F.rec"), none));
    EXPECT_FALSE(AxleBlock::append(dir.filePath("no/such/folder/F.rec"), events));
    EXPECT_TRUE(none.empty());
}

TEST(AxleBlockTest, ReadingRulesAsATable)
{
    const struct {
        const char *name;
        QByteArray text;
        std::vector<AxleEvent> events;
    } cases[] = {
        { "no block", "280\t515\n1234.5\t30000\t1\t\n%SERIAL\t1\t2\n", {} },
        { "empty block", "%\n%\n", {} },
        { "Windows line ends", "1\t2\r\n%\r\n700\tB\r\n650\tC\r\n%\r\n",
            { { 700, 'B' }, { 650, 'C' } } },
        { "block without its closing line", "%\n700\tB\n650\tC", { { 700, 'B' }, { 650, 'C' } } },
        { "only the first block", "%\n1\tA\n%\n%\n2\tB\n%\n", { { 1, 'A' } } },
        { "lines without a code are skipped", "%\n700\n\n650\t\n600\tA\tmore\n%\n",
            { { 600, 'A' } } },
        { "numbers read like atoi", "%\n12x\tB\nabc\tC\n-7\tA\n%\n",
            { { 12, 'B' }, { 0, 'C' }, { -7, 'A' } } },
        { "huge numbers are held to the reading limit", "%\n99999999999\tB\n%\n",
            { { 10000000, 'B' } } },
        { "a summary line is no marker", "%X\t1\n5\tB\n%\n6\tC\n%\n", { { 6, 'C' } } },
    };
    // The table shows that only the first block is read, that a line starting with "%" and more
    // text is no marker, that CRLF and a missing closing line are accepted, and that numbers above
    // the limit become 10000000.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AxleBlock::parse(c.text), c.events);
    }
}
