#include "acquisition/leuze/ScanTelegram.h"

#include "TelegramBuilder.h"
#include "support/TestData.h"

#include <QFile>
#include <QList>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using Leuze::ROD4::ScanData;
using Leuze::ROD4::ScanTelegram;
using namespace LinkTest;

namespace {

// The beam ranges of the frame lines of a recorded side passage: what the
// scanner sent for those frames.
QList<QList<int>> recordedFrames(const QString &record, int maxFrames)
{
    QFile file(TestData::path(record));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QList<int>> frames;
    file.readLine(); // header
    file.readLine(); // background
    while (!file.atEnd() && frames.size() < maxFrames) {
        const QList<QByteArray> tokens = file.readLine().trimmed().split('\t');
        if (tokens.size() <= 4)
            continue;
        QList<int> ranges;
        for (qsizetype i = 3; i < tokens.size(); ++i)
            ranges.append(tokens[i].toInt());
        frames.append(ranges);
    }
    return frames;
}

// The text in a heap block of exactly its length, without a terminating NUL,
// so that a read past its end shows up under AddressSanitizer.
std::unique_ptr<char[]> exactCopy(const QByteArray &text)
{
    std::unique_ptr<char[]> copy(new char[std::size_t(qMax<qsizetype>(text.size(), 1))]);
    std::memcpy(copy.get(), text.constData(), std::size_t(text.size()));
    return copy;
}

} // namespace

TEST(ScanTelegram, PolarTelegramsCarryTheRecordedRanges)
{
    const QList<QList<int>> frames
        = recordedFrames(QStringLiteral("passages/car_sedan/Datas/1/R20261213_101530$1.rec"), 40);
    ASSERT_EQ(frames.size(), 40);
    int scanNumber = 1234567;
    for (const QList<int> &ranges : frames) {
        ASSERT_EQ(ranges.size(), 235);
        const QByteArray text = polarText(scanNumber, 7, ranges);
        ScanData scan;
        // Flags left over from an earlier detection must not survive the parse.
        scan.segments[0].beams.assign(235, {});
        for (auto &beam : scan.beams())
            beam.setObjectFlag(true);
        ASSERT_TRUE(ScanTelegram::parse(text, 235, false, scan));
        EXPECT_EQ(scan.scanNumber, scanNumber);
        EXPECT_EQ(scan.segmentCount, 1);
        EXPECT_EQ(scan.segment().header, 7);
        EXPECT_EQ(scan.segment().beamCount, 235);
        ASSERT_EQ(scan.beams().size(), 235u);
        for (int i = 0; i < 235; ++i) {
            EXPECT_EQ(scan.beams()[std::size_t(i)].range, ranges[i]) << "beam " << i;
            EXPECT_FALSE(scan.beams()[std::size_t(i)].objectFlag());
        }
        ++scanNumber;
    }
}

TEST(ScanTelegram, FieldsAreReadLikeAtoiWithinTheirWidth)
{
    struct Case {
        const char *field; // five characters of range
        int range;
    } cases[] = {
        { "01234", 1234 },
        { "  123", 123 },
        { "\t 7  ", 7 },
        { "+0042", 42 },
        { "-0001", 65535 }, // a 16-bit word takes it as it comes
        { "12a45", 12 },
        { "abcde", 0 },
        { "     ", 0 },
        { "99999", 99999 - 65536 },
        { "12\0"
          "45",
            12 },
    };
    for (const Case &c : cases) {
        // Two beams: the field under test, then a known one that must not be disturbed.
        QByteArray text("0000000042 003 ");
        text.append(c.field, 5);
        text.append(" 00321");
        ScanData scan;
        ASSERT_TRUE(ScanTelegram::parse(text, 2, false, scan)) << c.field;
        EXPECT_EQ(scan.beams()[0].range, quint16(c.range)) << c.field;
        EXPECT_EQ(scan.beams()[1].range, 321) << c.field;
        EXPECT_EQ(scan.scanNumber, 42);
        EXPECT_EQ(scan.segment().header, 3);
    }
}

TEST(ScanTelegram, HeaderFieldsTakeSignsBlanksAndWrap)
{
    ScanData scan;
    ASSERT_TRUE(ScanTelegram::parse(QByteArray("       -17 -12 00100"), 1, false, scan));
    EXPECT_EQ(scan.scanNumber, -17);
    EXPECT_EQ(scan.segment().header, -12);
    // Ten digits exceed an int: the number wraps instead of overflowing.
    ASSERT_TRUE(ScanTelegram::parse(QByteArray("9999999999 999 00100"), 1, false, scan));
    EXPECT_EQ(scan.scanNumber, int(quint32(9999999999ULL % 4294967296ULL)));
    EXPECT_EQ(scan.segment().header, 999);
}

TEST(ScanTelegram, PolarParseReadsExactlyTheLayoutOfTheBeamWindow)
{
    // With the default window of 235 beams the parse needs the first 1424 characters.
    EXPECT_EQ(ScanTelegram::polarLength(235), 1424);
    QList<int> ranges;
    for (int i = 0; i < 235; ++i)
        ranges.append(1000 + 37 * i);
    const QByteArray text = polarText(99, 1, ranges);
    ASSERT_EQ(text.size(), 1424);

    const auto exact = exactCopy(text);
    ScanData scan;
    ASSERT_TRUE(ScanTelegram::parsePolar(exact.get(), 1424, 235, scan));
    EXPECT_EQ(scan.beams().back().range, 1000 + 37 * 234);

    // Fewer beams configured than sent: the rest is ignored.
    ASSERT_TRUE(ScanTelegram::parsePolar(exact.get(), 1424, 100, scan));
    EXPECT_EQ(scan.beams().size(), 100u);
    EXPECT_EQ(scan.beams().back().range, 1000 + 37 * 99);
}

TEST(ScanTelegram, ShortTelegramsAreRefusedAndNeverReadPastTheirEnd)
{
    QList<int> ranges;
    for (int i = 0; i < 235; ++i)
        ranges.append(4000 + i);
    const QByteArray polar = polarText(5, 1, ranges);
    QList<QPair<int, int>> points;
    for (int i = 0; i < 40; ++i)
        points.append({ -3000 + i, 1500 - i });
    const QByteArray cartesian = cartesianText(5, 1, points);

    struct Case {
        const QByteArray *text;
        int length;
        int beams;
        bool cartesian;
        bool accepted;
    } cases[] = {
        { &polar, 1423, 235, false, false }, { &polar, 1424, 235, false, true },
        { &polar, 0, 235, false, false }, { &polar, 13, 0, false, false },
        { &polar, 14, 0, false, true },
        { &polar, 1424, 236, false, false }, // more beams configured than the scanner sent
        { &polar, 1424, -1, false, false }, { &polar, 1424, 70000, false, false },
        { &cartesian, int(cartesian.size()), 40, true, true },
        { &cartesian, int(cartesian.size()) - 1, 40, true, false },
        { &cartesian, int(cartesian.size()), 41, true, false },
        { &polar, 1424, 235, true, false }, // a polar telegram read as cartesian
    };
    for (const Case &c : cases) {
        const auto exact = exactCopy(c.text->left(c.length));
        ScanData scan;
        scan.scanNumber = -5;
        const bool accepted
            = ScanTelegram::parse(exact.get(), c.length, c.beams, c.cartesian, scan);
        EXPECT_EQ(accepted, c.accepted) << "length " << c.length << " beams " << c.beams;
        if (!accepted) {
            EXPECT_EQ(scan.scanNumber, -5) << "a refused telegram leaves the scan untouched";
            EXPECT_TRUE(scan.beams().empty());
        }
    }
    ScanData scan;
    EXPECT_FALSE(ScanTelegram::parse(nullptr, 100, 1, false, scan));
}

TEST(ScanTelegram, CartesianTelegramsCarrySignedXAndY)
{
    const QList<QPair<int, int>> points
        = { { -2500, 1200 }, { 0, 0 }, { 31000, -31000 }, { -1, 4321 }, { 99999, -99999 } };
    const QByteArray text = cartesianText(321, 2, points);
    EXPECT_EQ(text.size(), ScanTelegram::cartesianLength(5));
    const auto exact = exactCopy(text);
    ScanData scan;
    ASSERT_TRUE(ScanTelegram::parseCartesian(exact.get(), int(text.size()), 5, scan));
    EXPECT_EQ(scan.scanNumber, 321);
    for (int i = 0; i < 5; ++i) {
        // Values beyond 16 bits wrap into the word, as the scanner never sends them.
        EXPECT_EQ(scan.beams()[std::size_t(i)].cartesianX(), qint16(points[i].first)) << i;
        EXPECT_EQ(scan.beams()[std::size_t(i)].cartesianY(), qint16(points[i].second)) << i;
    }
    EXPECT_EQ(scan.beams()[0].range, quint16(-2500));
    EXPECT_EQ(scan.beams()[0].second, 1200);
}
