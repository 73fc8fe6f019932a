/*
 * Checks the helpers that read and write a station's record files. RecordTokenizer splits lines at
 * tabs and turns text into numbers as the C library would, and RecordLineCursor reads a line's
 * tabbed tokens as lengths, one at a time or in bulk. RecordPrefix builds and takes apart record
 * paths. RecordWriter writes the record line layouts, RecordFile splits files into lines, and
 * BackgroundFile stores a scanner's beam window. ScannerGeometry is the value shared by the writer
 * and background tests; each test works in its own temporary folder.
 */
#include "foundation/BackgroundFile.h"
#include "foundation/RecordFile.h"
#include "foundation/RecordLineCursor.h"
#include "foundation/RecordNumbers.h"
#include "foundation/RecordPrefix.h"
#include "foundation/RecordTokenizer.h"
#include "foundation/RecordWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Returns empty bytes when the file cannot be opened.
QByteArray readRecordBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(RecordTokenizer, SplitsAtEveryTabWithTrailingEmptyToken)
{
    // Four tokens because the text ends in a tab; the empty input still gives one empty token.
    const auto tokens = RecordTokenizer::tokenise("1\t12.5\t3000\t");
    ASSERT_EQ(tokens.size(), 4);
    EXPECT_EQ(tokens[2], "3000");
    EXPECT_TRUE(tokens[3].isEmpty());
    EXPECT_EQ(RecordTokenizer::tokenise("").size(), 1);
}

// "  -17xyz" gives -17 since leading blanks are skipped and the tail ignored, and "1e3" gives 1 as
// an int but 1000.0 as a double. "99999999999" is expected to clamp to 2147483647.
TEST(RecordTokenizer, ConvertsLeadingNumbersLikeTheCLibrary)
{
    struct Case {
        const char *text;
        int asInt;
        double asDouble;
    } cases[] = {
        { "42", 42, 42.0 },
        { "  -17xyz", -17, -17.0 },
        { "3.9", 3, 3.9 },
        { "abc", 0, 0.0 },
        { "", 0, 0.0 },
        { "+8", 8, 8.0 },
        { "1e3", 1, 1000.0 },
        { "99999999999", 2147483647, 99999999999.0 },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RecordTokenizer::toInt(c.text), c.asInt) << c.text;
        EXPECT_DOUBLE_EQ(RecordTokenizer::toDouble(c.text), c.asDouble) << c.text;
    }
    // truncToInt cuts toward zero, maps NaN to 0 and clamps 1e20 to the int maximum.
    EXPECT_EQ(RecordTokenizer::truncToInt(-3.7), -3);
    EXPECT_EQ(RecordTokenizer::truncToInt(std::nan("")), 0);
    EXPECT_EQ(RecordTokenizer::truncToInt(1e20), 2147483647);
}

TEST(RecordLineCursor, ReadsEveryTabbedTokenAsALengthAndSkipsTheLastOne)
{
    // Tokens of one to seven digits are read eight characters at a time when the
    // line goes on far enough, everything else one character at a time; both
    // must read what RecordNumbers::toReading reads.
    struct Case {
        const char *line;
        // The third and fourth rows show readings capped at 10000000 above and -10000000 below;
        // "+-3" and "-" read as 0.
        std::vector<int> readings;
    } cases[] = {
        { "4496\t4495\t4501\t4503\t4497\t4499\t4504\t\n",
            { 4496, 4495, 4501, 4503, 4497, 4499, 4504 } },
        { "1\t22\t333\t4444\t55555\t666666\t7777777\t",
            { 1, 22, 333, 4444, 55555, 666666, 7777777 } },
        { "9999999\t10000000\t10000001\t12345678\t99999999999999999999\t0",
            { 9999999, 10000000, 10000000, 10000000, 10000000 } },
        { "-12\t+7\t 42\t\v\r8\t-99999999\t+-3\t-\t\t", { -12, 7, 42, 8, -10000000, 0, 0, 0 } },
        { "12abc\t3.9\t0x1f\t1e3\tabc\t007\t00000000000042\tlast", { 12, 3, 0, 1, 0, 7, 42 } },
        { "5\t6", { 5 } },
        { "5", {} },
        { "", {} },
        { "\t", { 0 } },
        // Digits running into the end of the line are never read past it.
        { "1234567\t8", { 1234567 } },
        { "12\t3456789", { 12 } },
    };
    for (const Case &c : cases) {
        const QByteArrayView line(c.line);
        // The reference: every token but the last, each read on its own.
        std::vector<int> expected;
        // The last token is taken but not read, because hasNext is already false after it. For
        // "5\t6" only "5" is read; for "\t" the two empty tokens give one reading, 0.
        RecordLineCursor tokens(line);
        while (tokens.hasNext()) {
            const QByteArrayView token = tokens.next();
            if (tokens.hasNext())
                expected.push_back(RecordNumbers::toReading(token));
        }
        EXPECT_EQ(expected, c.readings) << c.line;

        RecordLineCursor cursor(line);
        // One slot more than the tokens left, filled with -1; only the returned count is kept and
        // compared.
        std::vector<int> readings(size_t(cursor.left()) + 1, -1);
        readings.resize(size_t(cursor.takeTabbedReadings(readings.data())));
        EXPECT_EQ(readings, c.readings) << c.line;
        // The bulk read consumes the whole line, so a second call finds nothing and returns 0.
        EXPECT_FALSE(cursor.hasNext()) << c.line;
        EXPECT_EQ(cursor.takeTabbedReadings(readings.data()), 0) << c.line;
    }
}

TEST(RecordLineCursor, ReadsTheTokensLeftAfterTheFirstOnes)
{
    // A frame line: side, time and distance are taken one by one, the beams
    // after them in one go; tokens straddle the sixteen-character blocks.
    QByteArray line = "1\t1234.520\t29980";
    std::vector<int> beams;
    for (int i = 0; i < 300; ++i) {
        // Every third beam is taken modulo 10, the rest modulo 100000, mixing one-digit and longer
        // tokens: i=1 gives 7919, i=3 gives 23757 % 10 = 7.
        const int beam = (i * 7919) % (i % 3 == 0 ? 10 : 100000);
        beams.push_back(beam);
        line += '\t' + QByteArray::number(beam);
    }
    // The trailing "\r" becomes the final token, which the bulk read skips, so exactly the 300
    // beams come back.
    line += "\t\r";
    RecordLineCursor cursor(line);
    EXPECT_EQ(cursor.next(), "1");
    EXPECT_EQ(cursor.next(), "1234.520");
    EXPECT_EQ(cursor.next(), "29980");
    std::vector<int> readings(size_t(cursor.left()));
    readings.resize(size_t(cursor.takeTabbedReadings(readings.data())));
    EXPECT_EQ(readings, beams);
}

TEST(RecordPrefix, FollowsTheStationPattern)
{
    // Pairs one timestamp with the prefix layout each RecordPrefix call must produce.
    const QDateTime t(QDate(2016, 5, 12), QTime(10, 15, 30));
    // make joins the body type and time with doubled slashes; fromRecordPath keeps everything up
    // to and including the '$'.
    EXPECT_EQ(RecordPrefix::make(3, t), "Datas//3//R20160512_101530$");
    EXPECT_EQ(RecordPrefix::fromRecordPath("Datas/3/R20160512_101530$0.rec"),
        "Datas/3/R20160512_101530$");
    // The body type is the number of the folder just above the file; a path without one gives -1,
    // and "abc" gives an empty prefix.
    EXPECT_EQ(RecordPrefix::bodyTypeOfRecordPath("/x/Datas/15/R20160512_101530$1.rec"), 15);
    EXPECT_EQ(RecordPrefix::bodyTypeOfRecordPath("R.rec"), -1);
    EXPECT_EQ(RecordPrefix::fromRecordPath("abc"), "");
}

TEST(RecordWriter, WritesTheLineLayoutsAndCreatesMissingFolders)
{
    QTemporaryDir dir;
    // The prefix runs through a non-ASCII folder and doubled slashes, so open must create every
    // missing folder on the way.
    const QString prefix = dir.filePath(QString::fromUtf8("数据/Datas//3//R20160512_101530$"));
    ScannerGeometry g;
    g.isLeft = true;
    g.firstBeam = 265;
    g.lastBeam = 268;
    g.offset = -1708;
    g.height = 4500;
    g.rotation = 2;
    RecordWriter w;
    ASSERT_TRUE(w.open(prefix + "1.rec"));
    w.writeSideHeader(g);
    const int background[] = { 4500, 4501, 4503 };
    w.writeBeamLine(background);
    const int beams[] = { 3000, 3001, 3002 };
    w.writeSideFrame(true, 123456.789, 29500, beams);
    w.close();
    // The header carries 1 for the left side, then first and last beam, offset, height and
    // rotation, with no trailing tab. Beam and frame lines end each value with a tab, and the
    // frame time keeps three decimals.
    EXPECT_EQ(readRecordBytes(prefix + "1.rec"),
        "1\t265\t268\t-1708\t4500\t2\n"
        "4500\t4501\t4503\t\n"
        "1\t123456.789\t29500\t3000\t3001\t3002\t\n");

    ASSERT_TRUE(w.open(prefix + "Pin.rec"));
    w.writePinLine(1.5, 28000, "1110");
    w.close();
    // The pin line writes time as 1.500, then distance and the code text, with no trailing tab.
    EXPECT_EQ(readRecordBytes(prefix + "Pin.rec"), "1.500\t28000\t1110\n");
}

TEST(RecordFile, ReadsBothLineEndsAndAFileWithoutFinalNewline)
{
    RecordFile f;
    // "a\tb\r\nc\n\nd" gives four lines: CR LF and LF both end a line, the empty line is kept, and
    // the final "d" counts without a newline.
    f.setData("a\tb\r\nc\n\nd");
    ASSERT_EQ(f.lines().size(), 4);
    EXPECT_EQ(f.lines()[0], "a\tb");
    EXPECT_EQ(f.lines()[2], "");
    EXPECT_EQ(f.lines()[3], "d");
    EXPECT_FALSE(f.open("/nonexistent/file.rec"));
}

TEST(BackgroundFile, RoundTripsAndReplacesTheBeamWindow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Background/Left.bkg");
    ScannerGeometry written;
    written.firstBeam = 270;
    written.lastBeam = 274;
    written.background = { 4000, 4100, 4200, 4300 };
    ASSERT_TRUE(BackgroundFile::write(path, written));
    // The first line holds the beam window, the second each background value followed by a tab.
    EXPECT_EQ(readRecordBytes(path), "270\t274\n4000\t4100\t4200\t4300\t\n");

    ScannerGeometry read;
    ASSERT_TRUE(BackgroundFile::read(path, read));
    EXPECT_EQ(read.firstBeam, 270);
    // beamCount is lastBeam minus firstBeam, here 274 - 270 = 4.
    EXPECT_EQ(read.beamCount, 4);
    EXPECT_EQ(read.background, written.background);
    EXPECT_TRUE(read.backgroundValid);
}

TEST(BackgroundFile, ShortAndBrokenFilesGiveZerosOrFail)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Right.bkg");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // "265.9" truncates to firstBeam 265, and the window 265 to 270 asks for five beams. Only two
    // values are present, so the other three read as 0.
    f.write("265.9\t270\n12\t4100");
    f.close();
    ScannerGeometry g;
    ASSERT_TRUE(BackgroundFile::read(path, g));
    EXPECT_EQ(g.firstBeam, 265);
    EXPECT_EQ(g.background, (std::vector<int> { 12, 4100, 0, 0, 0 }));

    ScannerGeometry missing;
    missing.backgroundValid = true;
    // A missing file fails and clears backgroundValid even though it was set before.
    EXPECT_FALSE(BackgroundFile::read(dir.filePath("none.bkg"), missing));
    EXPECT_FALSE(missing.backgroundValid);
}

} // namespace
