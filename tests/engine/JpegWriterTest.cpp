/*
 * Exercises JpegWriter::write through the files it leaves on disk, with no access to the writer's
 * internals. Each test writes into a fresh temporary directory, then either parses the first frame
 * header straight from the bytes with frameHeader or decodes the file through Qt's JPEG reader. It
 * checks pixel colours against the source within a small per-channel tolerance. Paths cover round
 * trips, row order, every accepted pixel format, refused images, non-ASCII paths, unwritable
 * targets, overwrites and quality settings.
 */
#include "engine/render/JpegWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>

namespace {

// Fields of a start-of-frame segment, read as plain ints so tests can compare them directly with
// expected sizes.
struct FrameHeader {
    int marker; // 0xc0 baseline, 0xc2 progressive, ...
    int precision;
    int height;
    int width;
    int components;
};

// The first start-of-frame segment of a JPEG stream.
std::optional<FrameHeader> frameHeader(const QByteArray &data)
{
    // Reads bytes as unsigned, so 0xff compares as 255 rather than as a negative char.
    auto byte = [&](qsizetype i) { return int(uchar(data.at(i))); };
    // The stream must open with the start-of-image marker 0xFF 0xD8; an empty array from readAll
    // fails here.
    if (data.size() < 4 || byte(0) != 0xff || byte(1) != 0xd8)
        return std::nullopt;
    qsizetype pos = 2;
    // Each segment is 0xFF, a marker byte, then a big-endian length that counts itself but not the
    // marker, hence the skip of 2 + length.
    while (pos + 4 <= data.size()) {
        if (byte(pos) != 0xff)
            return std::nullopt;
        const int marker = byte(pos + 1);
        const int length = byte(pos + 2) << 8 | byte(pos + 3);
        // In the standard's range 0xC0–0xCF, 0xC4, 0xC8 and 0xCC are not frame headers, so they
        // are skipped like any other segment.
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8
            && marker != 0xcc) {
            // A frame header needs 8 bytes after the marker: length (2), precision, height (2),
            // width (2) and component count.
            if (pos + 10 > data.size())
                return std::nullopt;
            return FrameHeader { marker, byte(pos + 4), byte(pos + 5) << 8 | byte(pos + 6),
                byte(pos + 7) << 8 | byte(pos + 8), byte(pos + 9) };
        }
        pos += 2 + length;
    }
    return std::nullopt;
}

// Returns an empty array when the file cannot be opened, which frameHeader then rejects.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Compares red, green and blue only; alpha is ignored, so formats with and without alpha compare
// alike.
bool similar(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// A picture like the profile images: white, light grey, blue, plus pure red and green
// to catch swapped channels, in blocks large enough for JPEG to keep them flat.
const QList<QColor> &blockColours()
{
    static const QList<QColor> colours { QColor(255, 255, 255), QColor(204, 204, 204),
        QColor(0, 0, 255), QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 0) };
    return colours;
}

// Paints in RGB32 and converts at the end, so every format starts from the same colours and only
// loses what the target format cannot hold.
QImage blocks(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_RGB32);
    // With six colours, width 1024 gives blocks 170 wide, and width 240 gives blocks 40 wide; the
    // tests only sample points inside a block.
    const int blockWidth = width / int(blockColours().size());
    for (int i = 0; i < blockColours().size(); ++i) {
        for (int y = 0; y < height; ++y)
            for (int x = i * blockWidth; x < (i + 1) * blockWidth; ++x)
                image.setPixelColor(x, y, blockColours()[i]);
    }
    return image.convertToFormat(format);
}

class JpegWriterTest : public testing::Test
{
protected:
    // Each test gets its own directory, removed with the fixture, so file names such as
    // refused.jpg can repeat across tests.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(JpegWriterTest, RoundTripKeepsSizeAndColoursAsBaselineRgb)
{
    const QImage source = blocks(1024, 768, QImage::Format_RGB32);
    const QString file = path(QStringLiteral("round.jpg"));
    ASSERT_TRUE(JpegWriter::write(source, file));

    const auto header = frameHeader(readAll(file));
    ASSERT_TRUE(header);
    // A baseline, 8-bit, three-component frame is what the test requires, even for a source with
    // no alpha.
    EXPECT_EQ(header->marker, 0xc0); // baseline
    EXPECT_EQ(header->precision, 8);
    EXPECT_EQ(header->width, 1024);
    EXPECT_EQ(header->height, 768);
    EXPECT_EQ(header->components, 3);

    const QImage decoded(file, "JPEG");
    ASSERT_FALSE(decoded.isNull());
    ASSERT_EQ(decoded.size(), QSize(1024, 768));
    const int blockWidth = 1024 / int(blockColours().size());
    for (int i = 0; i < blockColours().size(); ++i) {
        // Top, middle and bottom rows at each block centre (x = i*170 + 85) catch both colour and
        // row-order errors.
        for (int y : { 4, 384, 763 }) {
            const QColor got = decoded.pixelColor(i * blockWidth + blockWidth / 2, y);
            EXPECT_TRUE(similar(got, blockColours()[i], 4))
                << i << " y " << y << ": " << got.red() << "," << got.green() << "," << got.blue();
        }
    }
}

TEST_F(JpegWriterTest, RowsAreStoredTopFirst)
{
    // Only the top 16 rows are blue, so a writer that stored rows bottom-first would decode blue
    // at y = 60 instead of y = 4.
    QImage source(64, 64, QImage::Format_RGB32);
    source.fill(Qt::white);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
            source.setPixelColor(x, y, QColor(0, 0, 255));
    const QString file = path(QStringLiteral("rows.jpg"));
    ASSERT_TRUE(JpegWriter::write(source, file));
    const QImage decoded(file, "JPEG");
    ASSERT_FALSE(decoded.isNull());
    EXPECT_TRUE(similar(decoded.pixelColor(32, 4), QColor(0, 0, 255), 4));
    EXPECT_TRUE(similar(decoded.pixelColor(32, 60), QColor(255, 255, 255), 4));
}

class JpegWriterFormatTest : public testing::TestWithParam<QImage::Format>
{
};

TEST_P(JpegWriterFormatTest, StoresEveryFormatOfSixteenBitsOrMoreAsRgb)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Width 240 fits six 40-pixel blocks exactly, so the centres i*40 + 20 used below are the
    // block centres.
    const QImage source = blocks(240, 48, GetParam());
    ASSERT_EQ(source.format(), GetParam());
    const QString file = dir.filePath(QStringLiteral("format.jpg"));
    ASSERT_TRUE(JpegWriter::write(source, file));

    const auto header = frameHeader(readAll(file));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->components, 3);
    const QImage decoded(file, "JPEG");
    ASSERT_EQ(decoded.size(), source.size());
    for (int i = 0; i < blockColours().size(); ++i) {
        // The expected colour is read from the converted source, because formats such as RGB16 or
        // Grayscale16 change the colours before writing.
        const QColor expected = source.pixelColor(i * 40 + 20, 24);
        const QColor got = decoded.pixelColor(i * 40 + 20, 24);
        EXPECT_TRUE(similar(got, expected, 6)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, JpegWriterFormatTest,
    testing::Values(QImage::Format_RGB32, QImage::Format_ARGB32,
        QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888, QImage::Format_BGR888,
        QImage::Format_RGB16, QImage::Format_RGBX64, QImage::Format_Grayscale16));

TEST_F(JpegWriterTest, RefusesNullAndLowDepthImagesWithoutCreatingAFile)
{
    const QImage colour = blocks(60, 20, QImage::Format_RGB32);
    // Each entry is null or holds 8 bits per pixel or fewer, the counterpart of the formats
    // accepted above.
    const QList<QImage> refused { QImage(), colour.convertToFormat(QImage::Format_Mono),
        colour.convertToFormat(QImage::Format_Indexed8),
        colour.convertToFormat(QImage::Format_Grayscale8),
        colour.convertToFormat(QImage::Format_Alpha8) };
    for (const QImage &image : refused) {
        const QString file = path(QStringLiteral("refused.jpg"));
        EXPECT_FALSE(JpegWriter::write(image, file)) << image.format();
        // No file may exist even though the same name is reused on every pass of the loop.
        EXPECT_FALSE(QFile::exists(file)) << image.format();
    }
}

TEST_F(JpegWriterTest, PathsWithChineseCharacters)
{
    const QString folder = path(QStringLiteral("外廓图片/测量"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/车辆{0f1e2d3c}_1.jpg");
    ASSERT_TRUE(JpegWriter::write(blocks(120, 90, QImage::Format_RGB32), file));

    // Exactly one entry with the exact name proves the name survives encoding and no side file is
    // left in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
        QStringList { QStringLiteral("车辆{0f1e2d3c}_1.jpg") });
    const QImage decoded(file, "JPEG");
    EXPECT_EQ(decoded.size(), QSize(120, 90));
}

TEST_F(JpegWriterTest, UnwritableTargetsFailWithoutLeavingAFile)
{
    const QImage image = blocks(120, 90, QImage::Format_RGB32);
    const QString missingFolder = path(QStringLiteral("missing/picture.jpg"));
    EXPECT_FALSE(JpegWriter::write(image, missingFolder));
    EXPECT_FALSE(QFile::exists(missingFolder));

    // A directory named like a picture must make write fail and must still be a directory
    // afterwards.
    const QString folderAsFile = path(QStringLiteral("folder.jpg"));
    ASSERT_TRUE(QDir().mkpath(folderAsFile));
    EXPECT_FALSE(JpegWriter::write(image, folderAsFile));
    EXPECT_TRUE(QFileInfo(folderAsFile).isDir());

    EXPECT_FALSE(JpegWriter::write(image, QString()));
}

TEST_F(JpegWriterTest, FailedWriteOfADeviceReportsFalseAndKeepsTheDevice)
{
    // Writes to /dev/full fail with "no space"; the device must not be unlinked.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    // The 1024×768 picture is large enough that writing it to the device fills the write buffers
    // and makes the write fail.
    EXPECT_FALSE(
        JpegWriter::write(blocks(1024, 768, QImage::Format_RGB32), QStringLiteral("/dev/full")));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/dev/full")));
}

TEST_F(JpegWriterTest, ReplacesAnExistingLargerFile)
{
    const QString file = path(QStringLiteral("again.jpg"));
    ASSERT_TRUE(JpegWriter::write(blocks(1024, 768, QImage::Format_RGB32), file));
    ASSERT_TRUE(JpegWriter::write(blocks(60, 20, QImage::Format_RGB32), file));
    const QImage decoded(file, "JPEG");
    EXPECT_EQ(decoded.size(), QSize(60, 20));
    const auto header = frameHeader(readAll(file));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 60);
    // A truncated rewrite ends at the end-of-image marker.
    const QByteArray data = readAll(file);
    // The file must end at the second stream's end-of-image marker, with no leftover bytes from
    // the larger first picture.
    EXPECT_TRUE(data.endsWith(QByteArray("\xff\xd9", 2)));
}

TEST_F(JpegWriterTest, QualityBelowTheMaximumStillWritesAValidPicture)
{
    const QString best = path(QStringLiteral("best.jpg"));
    const QString low = path(QStringLiteral("low.jpg"));
    // Noise-free blocks with a gradient so that the quantisation shows in the size.
    QImage image(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            image.setPixel(x, y, qRgb(x, y, (x * y) & 0xff));
    ASSERT_TRUE(JpegWriter::write(image, best));
    ASSERT_TRUE(JpegWriter::write(image, low, 30));
    // A quality far above the maximum must still be accepted.
    ASSERT_TRUE(JpegWriter::write(image, path(QStringLiteral("clamped.jpg")), 1000));
    EXPECT_LT(QFileInfo(low).size(), QFileInfo(best).size());
    EXPECT_EQ(QImage(low, "JPEG").size(), QSize(256, 256));
}

} // namespace
