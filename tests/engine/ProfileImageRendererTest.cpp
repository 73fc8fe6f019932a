/*
 * Checks the side and top pictures drawn by ProfileImageRenderer against an independent
 * pinhole-camera model. expectedPixel builds the camera's own axes from eye, centre and up and
 * projects a scene point into a 1024 x 768 picture. The tests then look for blue point pixels and
 * grey grid lines at those places. makePassage lays out frames 100 mm apart, and a point's depth
 * coordinate is its frame distance minus midOf, the middle of the left frames; sideEye, topEye and
 * lookCentre place the camera from the passage's length and height. Further tests cover frame
 * counts that leave a blank background, negative, zero and non-finite sizes, and storing both JPEG
 * pictures, including into a folder that cannot be created.
 */
#include "engine/render/ProfileImageRenderer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace {

// White is the background, grey the ground grid and blue the scanned points; onlyDrawingColours
// accepts a picture only if every pixel is one of these three.
constexpr QRgb white = 0xffffffff;
constexpr QRgb grey = 0xffcccccc;
constexpr QRgb blue = 0xff0000ff;

struct Vec3 {
    double x, y, z;
};

Vec3 operator-(Vec3 a, Vec3 b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}
double dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross(Vec3 a, Vec3 b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}
// Divides by the length, so a zero vector gives NaN components.
Vec3 unit(Vec3 a)
{
    const double n = std::sqrt(dot(a, a));
    return { a.x / n, a.y / n, a.z / n };
}

struct Pixel {
    int column;
    int row; // from the top
};

// Where a pinhole camera with a 40 degree vertical field and 1.333 aspect puts a scene
// point in a 1024 x 768 picture, worked out from the camera's own axes. When the exact
// pixel matters, fails the test if the point sits so close to a pixel border that
// rounding could decide either way.
std::optional<Pixel> expectedPixel(Vec3 eye, Vec3 centre, Vec3 up, Vec3 point, bool exact = true)
{
    // forward, right and top form the camera frame: right is forward x up and top is right x
    // forward, so top is up made square to the view direction.
    const Vec3 forward = unit(centre - eye);
    const Vec3 right = unit(cross(forward, up));
    const Vec3 top = cross(right, forward);
    const Vec3 d = point - eye;
    // Distance along the view axis; points nearer than 1 mm or beyond 30000 mm fall outside the
    // near and far planes and get no pixel.
    const double depth = dot(d, forward);
    if (depth < 1.0 || depth > 30000.0)
        return std::nullopt;
    // The cotangent of half the 40 degree field, about 2.747; the horizontal coordinate is further
    // divided by the 1.333 aspect.
    const double focal = 1.0 / std::tan(20.0 * std::numbers::pi / 180.0);
    const double nx = focal / 1.333 * dot(d, right) / depth;
    const double ny = focal * dot(d, top) / depth;
    if (std::abs(nx) > 1.0 || std::abs(ny) > 1.0)
        return std::nullopt;
    // Maps normalized coordinates -1..1 to window coordinates 0..1024 and 0..768; for example nx =
    // 0.25 gives wx = 640, which is column 640.
    const double wx = (nx + 1.0) * 512.0;
    const double wy = (ny + 1.0) * 384.0;
    auto nearBorder = [](double v) { return std::abs(v - std::round(v)) < 1e-3; };
    if (exact) {
        EXPECT_FALSE(nearBorder(wx) || nearBorder(wy))
            << "choose another test point " << wx << "," << wy;
    }
    // floor picks the pixel containing the point. Window y counts from the bottom, so the row is
    // flipped: wy = 384.5 floors to 384 and becomes row 383.
    return Pixel { int(std::floor(wx)), 767 - int(std::floor(wy)) };
}

Vec3 sideEye(const Passage &p)
{
    // The side camera sits on +x at 0.45 * length / 0.364 and at the passage height; a length of
    // 5000 puts it about 6181 mm out, and a negative length moves it to -x.
    return { 0.45 * p.length / 0.364, p.height, 0.0 };
}
Vec3 topEye(const Passage &p)
{
    // The top camera is straight above the origin at 0.5 * length / 0.364, about 6868 mm for a
    // 5000 mm passage.
    return { 0.0, 0.5 * p.length / 0.364, 0.0 };
}
Vec3 lookCentre(const Passage &p)
{
    return { 0.0, p.height / 2.0, 0.0 };
}

// Frames 100 mm apart, approaching from 10000 mm; each carries the given points.
Passage makePassage(int leftFrames, int rightFrames, std::vector<PlanePoint> points = {})
{
    // Left frames get isLeft = true and right frames keep the default. Distances run 10000, 9900,
    // 9800 and so on, and every frame receives a copy of points.
    Passage p;
    p.length = 5000.0f;
    p.height = 2000.0f;
    p.width = 2500.0f;
    p.imageName = QStringLiteral("{5a4e0c52-6c1b-4d0e-9d3f-0123456789ab}");
    for (int i = 0; i < leftFrames; ++i) {
        ScanFrame f;
        f.isLeft = true;
        f.distance = 10000 - 100 * i;
        f.points = points;
        p.left.push_back(f);
    }
    for (int i = 0; i < rightFrames; ++i) {
        ScanFrame f;
        f.distance = 10000 - 100 * i;
        f.points = points;
        p.right.push_back(f);
    }
    return p;
}

float midOf(const Passage &p)
{
    // Reads only the left frames and calls front() and back(), so the passage needs at least one
    // left frame. With 10 left frames, 10000 and 9100 give a mid of 9550, so frame 2 at 9800 lies
    // at z = 250.
    const float first = float(p.left.front().distance);
    const float last = float(p.left.back().distance);
    return last + (first - last) / 2;
}

int countColour(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            n += (line[x] | 0xff000000) == colour;
    }
    return n;
}

bool onlyDrawingColours(const QImage &image)
{
    const qsizetype all = qsizetype(image.width()) * image.height();
    return countColour(image, white) + countColour(image, grey) + countColour(image, blue) == all;
}

QRgb pixel(const QImage &image, Pixel px)
{
    return image.pixel(px.column, px.row) | 0xff000000;
}

bool colourAround(const QImage &image, Pixel px, QRgb colour)
{
    // Searches the 3 x 3 neighbourhood and skips positions outside the image. Grid crossings are
    // projected with exact = false, so rounding may move the drawn line by one pixel.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = px.column + dx;
            const int y = px.row + dy;
            if (image.valid(x, y) && (image.pixel(x, y) | 0xff000000) == colour)
                return true;
        }
    }
    return false;
}

TEST(ProfileImageRendererTest, SideViewShowsGridAndPointsWhereTheCameraSeesThem)
{
    // Ten left and four right frames: mid is 9550, so left[2] at 9800 lies at z = 250 and right[1]
    // at 9900 at z = 350.
    Passage p = makePassage(10, 4);
    p.left[2].points = { { 500.0, 1500.0 }, { -800.0, 300.0 } };
    p.right[1].points = { { -900.0, 1700.0 } };
    const float mid = midOf(p);

    const QImage image = ProfileImageRenderer::renderView(p, true);
    ASSERT_EQ(image.size(), QSize(1024, 768));
    EXPECT_TRUE(onlyDrawingColours(image));

    const Vec3 up { 0, 1, 0 };
    for (const auto &[frame, point] : { std::pair { p.left[2], p.left[2].points[0] },
             std::pair { p.left[2], p.left[2].points[1] },
             std::pair { p.right[1], p.right[1].points[0] } }) {
        const auto px = expectedPixel(sideEye(p), lookCentre(p), up,
            { point.x, point.y, double(float(frame.distance) - mid) });
        ASSERT_TRUE(px);
        EXPECT_EQ(pixel(image, *px), blue) << px->column << "," << px->row;
    }
    // Only these three frames carry points, so exactly three blue pixels mean no point was drawn
    // twice or at a wrong place.
    EXPECT_EQ(countColour(image, blue), 3);

    // The ground grid: its lines pass through the projected crossings, the sky stays white.
    for (Vec3 crossing : { Vec3 { 0, 0, 0 }, Vec3 { 1000, 0, -2000 }, Vec3 { -2000, 0, 3000 } }) {
        const auto px = expectedPixel(sideEye(p), lookCentre(p), up, crossing, false);
        ASSERT_TRUE(px);
        EXPECT_TRUE(colourAround(image, *px, grey)) << crossing.x << "," << crossing.z;
    }
    EXPECT_GT(countColour(image, grey), 5000);
    // Row 0 lies above the horizon of the side view, so the grid must not reach it.
    for (int x = 0; x < image.width(); ++x)
        ASSERT_EQ(image.pixel(x, 0) | 0xff000000, white) << x;
}

TEST(ProfileImageRendererTest, TopViewLooksDownWithLeftTowardsTheTop)
{
    // Eight frames a side, from 10000 to 9300: mid is 9650, so left[0] lies at z = 350 and
    // right[7] at z = -350.
    Passage p = makePassage(8, 8);
    p.left[0].points = { { 1000.0, 1200.0 } };
    p.right[7].points = { { -1100.0, 900.0 } };
    const float mid = midOf(p);

    const QImage image = ProfileImageRenderer::renderView(p, false);
    ASSERT_EQ(image.size(), QSize(1024, 768));
    EXPECT_TRUE(onlyDrawingColours(image));

    const Vec3 up { -1, 0, 0 };
    const auto leftPx = expectedPixel(
        topEye(p), lookCentre(p), up, { 1000.0, 1200.0, double(float(p.left[0].distance) - mid) });
    const auto rightPx = expectedPixel(
        topEye(p), lookCentre(p), up, { -1100.0, 900.0, double(float(p.right[7].distance) - mid) });
    ASSERT_TRUE(leftPx && rightPx);
    EXPECT_EQ(pixel(image, *leftPx), blue);
    EXPECT_EQ(pixel(image, *rightPx), blue);
    // Up is -x, so the left side of the vehicle (positive x) is at the bottom.
    EXPECT_GT(leftPx->row, 384);
    EXPECT_LT(rightPx->row, 384);
    EXPECT_EQ(countColour(image, blue), 2);

    const auto origin = expectedPixel(topEye(p), lookCentre(p), up, { 0.0, 0.0, 0.0 }, false);
    ASSERT_TRUE(origin);
    EXPECT_TRUE(colourAround(image, *origin, grey));
    // Seen from 6.9 m above, the grid fills the picture.
    EXPECT_GT(countColour(image, grey), 50000);
}

// Left and right frame counts, which picture to render (image1 is the side view), and whether only
// the white background is expected.
struct BlankCase {
    int leftFrames;
    int rightFrames;
    bool image1;
    bool blank;
};

class ProfileImageBlankTest : public testing::TestWithParam<BlankCase>
{
};

// The cases pin image 1 as blank with 0, 3 or 5 left frames and drawn with 6; image 2 is drawn
// with 1 or 3 left frames and blank with none, whatever the number of right frames.
TEST_P(ProfileImageBlankTest, FewLeftFramesLeaveOnlyTheWhiteBackground)
{
    const BlankCase c = GetParam();
    const Passage p
        = makePassage(c.leftFrames, c.rightFrames, { { 0.0, 1000.0 }, { 300.0, 200.0 } });
    const QImage image = ProfileImageRenderer::renderView(p, c.image1);
    ASSERT_EQ(image.size(), QSize(1024, 768));
    if (c.blank) {
        EXPECT_EQ(countColour(image, white), 1024 * 768);
    } else {
        EXPECT_GT(countColour(image, blue), 0);
        EXPECT_GT(countColour(image, grey), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(FrameCounts, ProfileImageBlankTest,
    testing::Values(BlankCase { 3, 10, true, true }, BlankCase { 3, 10, false, false },
        BlankCase { 5, 5, true, true }, BlankCase { 6, 0, true, false },
        BlankCase { 0, 10, false, true }, BlankCase { 0, 10, true, true },
        BlankCase { 1, 0, false, false }));

TEST(ProfileImageRendererTest, NegativeLengthViewsFromTheOtherSide)
{
    // A point on the centre plane x = 0, ahead of the middle of the travel.
    Passage forward = makePassage(21, 0);
    // Twenty-one frames from 10000 to 8000 give mid 9000, so frame 0 lies at z = 1000.
    const float mid = midOf(forward);
    const int frame = 0;
    forward.left[frame].points = { { 0.0, 900.0 } };
    const double z = double(float(forward.left[frame].distance) - mid);
    ASSERT_GT(z, 0.0);
    Passage receding = forward;
    receding.length = -forward.length;

    const QImage a = ProfileImageRenderer::renderView(forward, true);
    const QImage b = ProfileImageRenderer::renderView(receding, true);
    const Vec3 up { 0, 1, 0 };
    const auto pa = expectedPixel(sideEye(forward), lookCentre(forward), up, { 0.0, 900.0, z });
    const auto pb = expectedPixel(sideEye(receding), lookCentre(receding), up, { 0.0, 900.0, z });
    ASSERT_TRUE(pa && pb);
    EXPECT_EQ(pixel(a, *pa), blue);
    EXPECT_EQ(pixel(b, *pb), blue);
    // Seen from +x the front of the lane (+z) is on the left, from -x on the right.
    EXPECT_LT(pa->column, 512);
    EXPECT_GT(pb->column, 512);
    // Negating the length mirrors the eye to -x. The point therefore lands mirrored about the
    // border between columns 511 and 512, and its row is unchanged because the height is the same.
    EXPECT_EQ(pa->column + pb->column, 1023);
    EXPECT_EQ(pa->row, pb->row);
    EXPECT_EQ(countColour(b, blue), 1);
}

TEST(ProfileImageRendererTest, ZeroLengthCollapsesTheSideViewLikeGlu)
{
    // The camera looks straight down its up vector: GLU's look-at keeps the zero side
    // vector, every point below the eye lands on the centre and the grid degenerates to
    // zero-length lines, which draw nothing.
    Passage p = makePassage(10, 2, { { 400.0, 800.0 }, { -600.0, 1900.0 } });
    // The eye becomes (0, 2000, 0) and the centre (0, 1000, 0), so the view direction is parallel
    // to up. expectedPixel cannot be used here because its cross product would be zero.
    p.length = 0.0f;
    const QImage image = ProfileImageRenderer::renderView(p, true);
    ASSERT_EQ(image.size(), QSize(1024, 768));
    EXPECT_EQ(pixel(image, { 512, 383 }), blue);
    EXPECT_EQ(countColour(image, blue), 1);
    EXPECT_EQ(countColour(image, white), 1024 * 768 - 1);
}

// One size pair per parameter; the values include zero, negative, NaN, infinite, near the float
// maximum and tiny.
struct OddSize {
    float length;
    float height;
};

class ProfileImageOddSizeTest : public testing::TestWithParam<OddSize>
{
};

TEST_P(ProfileImageOddSizeTest, StillGivesAPictureOfTheDrawingColours)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Non-finite and huge point coordinates, together with int minimum and maximum frame
    // distances, feed NaN and overflow into every projection. The only requirement is a full-size
    // picture in the three drawing colours, for both views.
    Passage p = makePassage(12, 12,
        { { 0.0, 1000.0 }, { nan, 500.0 }, { 200.0, inf }, { -inf, -inf }, { 1e300, -1e300 } });
    p.left[3].distance = std::numeric_limits<int>::min();
    p.right[5].distance = std::numeric_limits<int>::max();
    p.length = GetParam().length;
    p.height = GetParam().height;
    for (bool image1 : { true, false }) {
        const QImage image = ProfileImageRenderer::renderView(p, image1);
        ASSERT_EQ(image.size(), QSize(1024, 768));
        EXPECT_TRUE(onlyDrawingColours(image)) << image1;
    }
}

// float versions, because OddSize holds floats.
constexpr float fnan = std::numeric_limits<float>::quiet_NaN();
constexpr float finf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(Sizes, ProfileImageOddSizeTest,
    testing::Values(OddSize { 0.0f, 2000.0f }, OddSize { 0.0f, 0.0f }, OddSize { -5000.0f, 0.0f },
        OddSize { 728.0f, 2000.0f }, OddSize { fnan, 2000.0f }, OddSize { 5000.0f, fnan },
        OddSize { finf, 2000.0f }, OddSize { -finf, -finf }, OddSize { 3e38f, 3e38f },
        OddSize { 1e-30f, 1e-30f }));

TEST(ProfileImageRendererTest, StoresBothPicturesUnderTheImageName)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The folder does not exist beforehand, so RenderProfileImages has to create it before it can
    // store anything.
    const QString folder = tmp.filePath(QStringLiteral("GxTemp/new"));
    const Passage p = makePassage(3, 3, { { 0.0, 1000.0 } });

    for (bool image1 : { true, false }) {
        EXPECT_TRUE(ProfileImageRenderer::RenderProfileImages(p, image1, folder));
        const QString path = folder + "/" + p.imageName
            + (image1 ? QStringLiteral("_1.jpg") : QStringLiteral("_2.jpg"));
        // JPEG is lossy, so the centre is judged against a threshold above 250 instead of exact
        // white.
        const QImage stored(path, "JPEG");
        ASSERT_FALSE(stored.isNull()) << path.toStdString();
        EXPECT_EQ(stored.size(), QSize(1024, 768));
        // Image 1 of three left frames is the plain background, image 2 is not.
        const QColor centre = stored.pixelColor(512, 384);
        EXPECT_EQ(image1, centre.red() > 250 && centre.green() > 250 && centre.blue() > 250);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}

TEST(ProfileImageRendererTest, UnwritableFolderLosesThePictureButNotTheMeasurement)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // A regular file where a folder should be: neither mkpath nor the write can succeed.
    const QString blocker = tmp.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const Passage p = makePassage(10, 10, { { 0.0, 1000.0 } });
    // Both calls return true even though nothing can be written, and afterwards the blocker is
    // still the only entry and still empty.
    EXPECT_TRUE(ProfileImageRenderer::RenderProfileImages(p, true, blocker + "/GxTemp"));
    EXPECT_TRUE(ProfileImageRenderer::RenderProfileImages(p, false, blocker));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("blocker") });
    EXPECT_EQ(QFileInfo(blocker).size(), 0);
}

} // namespace
