/*
 * Tests ScanRecordReader::ReadScanRecord, which reads a tab-separated scan record into a Passage
 * and a left and a right ScannerGeometry. The fixture owns a temporary folder, one passage and
 * both geometries. Records come either from RecordBuilder or, through writeText, as raw bytes, so
 * malformed lines, CRLF line ends and garbage can be fed in. The tests cover how the header's side
 * picks the frame list, speed sampling, the nearest and farthest distances, edge averages, reading
 * again into a passage already in use, bad input and non-ASCII paths.
 */
#include "RecordBuilder.h"

#include "engine/Passage.h"
#include "engine/ScanRecordReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

class ScanRecordReaderTest : public ::testing::Test
{
protected:
    // Every call fills the fixture's own passage and geometries, so the test reads its results
    // from those members, and a second call in one test would land on the same objects.
    ScanRecordReader::Result read(const QString &path)
    {
        return ScanRecordReader::ReadScanRecord(passage, left, right, path);
    }
    // The bytes are written exactly as given, with nothing added or converted. A failed open
    // records a non-fatal failure but still returns the path.
    QString writeText(const char *name, const QByteArray &text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    QTemporaryDir dir;
    Passage passage;
    ScannerGeometry left, right;
};

// The name ends in "$1" while the builder writes a right-side header: the frames go to the right
// list and the right geometry, which shows the header decides the side.
TEST_F(ScanRecordReaderTest, HeaderSideDecidesNotTheFileName)
{
    RecordBuilder b;
    b.left = false;
    b.offset = 1708;
    b.addFrames(3, 30000, 1000, [](int, int) { return 3000; });
    const QString path = dir.filePath("R$1.rec");
    ASSERT_TRUE(b.write(path));
    // Preset to 77 so that the expected 0 shows a read clears cargoLength.
    passage.cargoLength = 77;
    const auto r = read(path);
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.headerLeft);
    EXPECT_EQ(passage.right.size(), 3u);
    EXPECT_TRUE(passage.left.empty());
    EXPECT_EQ(right.offset, 1708);
    EXPECT_EQ(right.beamCount, 235);
    EXPECT_EQ(right.background.size(), 235u);
    EXPECT_EQ(passage.cargoLength, 0);
}

TEST_F(ScanRecordReaderTest, SpeedNeedsMoreThanHalfASecond)
{
    // Frames 0.4 s apart give no sample; the first more than 0.5 s after the
    // reference does.
    const QString path = writeText("R$1.rec",
        "1\t265\t267\t-1708\t4500\t0\n"
        "6000\t6000\t\n"
        "1\t10.0\t30000\t3000\t3000\t\n"
        "1\t10.4\t29600\t3000\t3000\t\n"
        "1\t10.6\t29000\t3000\t3000\t\n"
        "1\t10.7\t28000\t3000\t3000\t\n");
    ASSERT_TRUE(read(path).ok);
    // Sample 1: frame at 10.6 against frame 0: 1000 mm / 0.6 s. Frame at 10.7
    // against frame 1 (10.4): only 0.3 s, no sample.
    EXPECT_FLOAT_EQ(passage.leftSpeed, float(1000.0 / 0.6));
    // The nearest distance starts at 25000 and only a nearer frame lowers it.
    EXPECT_EQ(passage.nearestDistance, 25000);
    // The first frame is the farthest; with nearest left at 25000 the length is 30000 - 25000 =
    // 5000.
    EXPECT_EQ(passage.farthestDistance, 30000);
    EXPECT_FLOAT_EQ(passage.length, 5000.0f);
}

TEST_F(ScanRecordReaderTest, ShortLinesAreSkippedAndMissingRotationIsZero)
{
    // This header has one field fewer than in the speed test; the preset 9 shows the missing
    // rotation is written as 0, not left alone.
    left.rotation = 9;
    const QString path = writeText("R$1.rec",
        "1\t265\t267\t-1708\t4500\r\n"
        "6000\t6000\t\r\n"
        "1\t10.0\t0\t\r\n"
        "garbage\r\n"
        "\r\n"
        "1\t10.1\t0\t3000\t3000\t\r\n");
    // Only the last frame line is kept. The line "1\t10.0\t0\t" is too short, and "garbage" and
    // the empty line are skipped; the kept frame's two values give two points.
    ASSERT_TRUE(read(path).ok);
    EXPECT_EQ(left.rotation, 0);
    ASSERT_EQ(passage.left.size(), 1u);
    EXPECT_EQ(passage.left[0].points.size(), 2u);
    // Nearest starts at 25000 and is lowered to 0: the preset length is 0.
    EXPECT_FLOAT_EQ(passage.length, 0.0f);
}

TEST_F(ScanRecordReaderTest, EdgeAverageOfTheLastSideRead)
{
    RecordBuilder b;
    // Frames 0 and 1 get 3000 and frames 2 and 3 get 6000; the expectation below treats the last
    // two as frames without points.
    b.addFrames(4, 30000, 1000, [](int f, int) { return f < 2 ? 3000 : 6000; });
    const QString path = dir.filePath("R$1.rec");
    ASSERT_TRUE(b.write(path));
    ASSERT_TRUE(read(path).ok);
    ASSERT_EQ(passage.left.size(), 4u);
    // Two frames with points, two empty ones at -9999.
    const int edge = passage.left[0].outerEdge;
    EXPECT_EQ(passage.leftEdgeAverage, (2 * edge - 2 * 9999) / 4);
}

TEST_F(ScanRecordReaderTest, ReadingAgainIntoAUsedPassageGivesTheFramesOfANewOne)
{
    // The frames read before lend their point storage to the new ones: what was
    // in them must not show through, whether the new frames are fewer, more,
    // shorter or of the other side.
    RecordBuilder big;
    // Forty frames with varied values, so the used passage holds more frames and longer point
    // lists than small.rec.
    big.addFrames(40, 30000, 1000, [](int f, int i) { return 2000 + (f * 37 + i * 11) % 900; });
    RecordBuilder small;
    small.addFrames(5, 28000, 1000, [](int f, int i) { return i % 40 < 20 ? 3000 + f : 6000; });
    RecordBuilder mixed;
    mixed.left = false;
    // A right-side record, so reading it after big.rec puts frames on both sides of the used
    // passage.
    mixed.addFrames(12, 26000, 2000, [](int f, int i) { return 2500 + (f * i) % 300; });
    ASSERT_TRUE(big.write(dir.filePath("big.rec")));
    ASSERT_TRUE(small.write(dir.filePath("small.rec")));
    ASSERT_TRUE(mixed.write(dir.filePath("mixed.rec")));
    // Frames of both sides in one record, the header's side first.
    QByteArray both;
    {
        QFile a(dir.filePath("small.rec"));
        QFile b(dir.filePath("mixed.rec"));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        both = a.readAll();
        const QList<QByteArray> lines = b.readAll().split('\n');
        for (qsizetype i = 2; i < lines.size(); ++i)
            both += lines[i] + '\n';
    }
    writeText("both.rec", both);

    // Turns each frame into a tuple of its read fields and flat coordinates, so EXPECT_EQ compares
    // whole frame lists at once. The flags set later are checked on their own.
    const auto framesOf = [](const std::vector<ScanFrame> &frames) {
        std::vector<std::tuple<bool, double, int, int, int, int, std::vector<double>>> out;
        for (const ScanFrame &f : frames) {
            std::vector<double> coordinates;
            for (const PlanePoint &p : f.points) {
                coordinates.push_back(p.x);
                coordinates.push_back(p.y);
            }
            out.emplace_back(
                f.isLeft, f.time, f.distance, f.outerEdge, f.top, f.meanHeight, coordinates);
        }
        return out;
    };
    // Each record is read once into a fresh passage, as the reference, and once into a passage
    // that already holds big.rec and then mixed.rec.
    for (const char *name : { "small.rec", "big.rec", "both.rec", "mixed.rec" }) {
        Passage fresh;
        ScannerGeometry l, r;
        const auto read = ScanRecordReader::ReadScanRecord(fresh, l, r, dir.filePath(name));
        ASSERT_TRUE(read.ok);

        Passage used;
        ScannerGeometry ul, ur;
        for (const char *before : { "big.rec", "mixed.rec" })
            ASSERT_TRUE(ScanRecordReader::ReadScanRecord(used, ul, ur, dir.filePath(before)).ok);
        // Gives the old frames non-default flags, so any value a new frame fails to reset shows up
        // below.
        for (auto *list : { &used.left, &used.right }) {
            for (ScanFrame &f : *list) {
                f.mirror = true;
                f.usable = false;
                f.smoothedHeight = 7;
                f.bedPointCount = 3;
            }
        }
        // Frames of the side opposite the header are appended, so only those after this count are
        // compared with the fresh read.
        const size_t otherBefore = used.frames(!read.headerLeft).size();
        ASSERT_TRUE(ScanRecordReader::ReadScanRecord(used, ul, ur, dir.filePath(name)).ok);

        // The header's side is read anew; frames of the other side are added to its list.
        const auto &own = used.frames(read.headerLeft);
        EXPECT_EQ(framesOf(own), framesOf(fresh.frames(read.headerLeft))) << name;
        const auto &other = used.frames(!read.headerLeft);
        ASSERT_GE(other.size(), otherBefore) << name;
        EXPECT_EQ(
            framesOf(std::vector<ScanFrame>(other.begin() + qsizetype(otherBefore), other.end())),
            framesOf(fresh.frames(!read.headerLeft)))
            << name;
        for (const ScanFrame &f : own) {
            EXPECT_FALSE(f.mirror) << name;
            EXPECT_TRUE(f.usable) << name;
            EXPECT_EQ(f.smoothedHeight, 0) << name;
            EXPECT_EQ(f.bedPointCount, 0) << name;
        }
        const bool left = read.headerLeft;
        EXPECT_EQ(
            left ? used.leftSpeed : used.rightSpeed, left ? fresh.leftSpeed : fresh.rightSpeed)
            << name;
        // Nearest and farthest must match the fresh read, so values from earlier records must not
        // carry over.
        EXPECT_EQ(used.nearestDistance, fresh.nearestDistance) << name;
        EXPECT_EQ(used.farthestDistance, fresh.farthestDistance) << name;
    }
}

TEST_F(ScanRecordReaderTest, MissingFileAndGarbageNeverCrash)
{
    // A missing file is the only input here that reports failure. Random bytes, a 200000-tab line,
    // an empty file and odd short lines still read as ok.
    EXPECT_FALSE(read(dir.filePath("none.rec")).ok);
    QByteArray garbage;
    for (int i = 0; i < 5000; ++i)
        garbage += char((i * 7919) % 256);
    garbage += QByteArray(200000, '\t');
    EXPECT_TRUE(read(writeText("g.rec", garbage)).ok);
    EXPECT_TRUE(read(writeText("e.rec", "")).ok);
    EXPECT_TRUE(read(writeText("h.rec", "1\t0\t999999\t0\t0\t0\n1\n1\t1\t1\t1\t1\t\n")).ok);
}

} // namespace

namespace {

TEST(ScanRecordReaderPaths, NonAsciiPathsOpen)
{
    QTemporaryDir dir;
    RecordBuilder b;
    b.addFrames(2, 30000, 1000, [](int, int) { return 3000; });
    // The folder has non-ASCII characters and the file name contains "$"; the builder's default
    // side fills the left list.
    const QString path = dir.filePath(QString::fromUtf8("检测站/Datas/0/R20260101_000000$1.rec"));
    ASSERT_TRUE(b.write(path));
    Passage p;
    ScannerGeometry l, r;
    EXPECT_TRUE(ScanRecordReader::ReadScanRecord(p, l, r, path).ok);
    EXPECT_EQ(p.left.size(), 2u);
}

} // namespace
