#include "engine/render/ProfileImageProjector.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

constexpr QRgb projectorWhite = 0xffffffff;
constexpr QRgb projectorBlue = 0xff0000ff;

// Camera at the origin looking down -z, the default OpenGL eye, with the station's lens.
struct Scene {
    Scene()
        : image(1024, 768, QImage::Format_RGB32)
        , projector(image)
    {
        image.fill(projectorWhite);
        projector.setPerspective(40.0, 1.333, 1.0, 30000.0);
        projector.setLookAt(0, 0, 0, 0, 0, -1, 0, 1, 0);
    }

    // Rows (from the top) that received a drawn pixel, lowest and highest.
    std::pair<int, int> drawnRows() const
    {
        int top = image.height();
        int bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != projectorWhite) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        return { top, bottom };
    }

    QImage image;
    ProfileImageProjector projector;
};

TEST(ProfileImageProjectorTest, LinesAreClippedBeforeThePerspectiveDivide)
{
    struct Case {
        const char *name;
        double z0, z1;
        bool drawn;
    };
    // A segment 1 m below the eye along the view axis. Behind the eye the divide would flip
    // it into the upper half of the picture; clipped first, only its visible part remains.
    const Case cases[] = {
        { "completely behind the eye", 5.0, 500.0, false },
        { "crossing the eye plane", 500.0, -5000.0, true },
        { "beyond the far plane", -31000.0, -40000.0, false },
        { "in front", -2000.0, -20000.0, true },
    };
    for (const Case &c : cases) {
        Scene scene;
        scene.projector.drawLine(0.0, -1000.0, c.z0, 0.0, -1000.0, c.z1, projectorBlue);
        const auto [top, bottom] = scene.drawnRows();
        if (!c.drawn) {
            EXPECT_EQ(bottom, -1) << c.name;
            continue;
        }
        ASSERT_GE(bottom, 0) << c.name;
        EXPECT_GT(top, 384) << c.name; // below the horizon only
        // x = 0 falls on the border of columns 511 and 512; like OpenGL, the left one.
        EXPECT_EQ(scene.image.pixel(511, top), projectorBlue) << c.name;
        EXPECT_EQ(scene.image.pixel(512, top), projectorWhite) << c.name;
    }
}

TEST(ProfileImageProjectorTest, PointsOutsideTheViewVolumeAreDropped)
{
    Scene scene;
    // Behind the eye (would mirror into view), nearer than the near plane, beyond the far
    // plane and outside the side planes.
    scene.projector.drawPoint(0.0, 0.0, 100.0, projectorBlue);
    scene.projector.drawPoint(0.0, 0.0, -0.5, projectorBlue);
    scene.projector.drawPoint(0.0, 0.0, -30001.0, projectorBlue);
    scene.projector.drawPoint(-5000.0, 0.0, -1000.0, projectorBlue);
    EXPECT_EQ(scene.drawnRows().second, -1);

    scene.projector.drawPoint(0.0, 0.0, -29999.0, projectorBlue);
    EXPECT_EQ(scene.image.pixel(512, 383), projectorBlue);
}

TEST(ProfileImageProjectorTest, DegenerateArgumentsKeepGluMatrices)
{
    // GLU ignores a perspective with zero aspect or depth range and leaves the identity.
    const auto identity = ProfileImageProjector::perspectiveMatrix(40.0, 1.0, 5.0, 5.0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(identity[i], (i % 5 == 0) ? 1.0 : 0.0) << i;
    EXPECT_EQ(ProfileImageProjector::perspectiveMatrix(40.0, 0.0, 1.0, 100.0), identity);

    // Looking along the up vector: the zero side vector stays zero, no NaN appears, only the
    // depth row is left.
    const auto m = ProfileImageProjector::lookAtMatrix(0, 10, 0, 0, 5, 0, 0, 1, 0);
    for (double v : m)
        EXPECT_FALSE(std::isnan(v));
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(m[column * 4 + 0], 0.0);
        EXPECT_EQ(m[column * 4 + 1], 0.0);
    }
    EXPECT_EQ(m[1 * 4 + 2], 1.0); // depth = y - 10
    EXPECT_EQ(m[3 * 4 + 2], -10.0);
}

TEST(ProfileImageProjectorTest, OtherImageFormatsAreLeftAlone)
{
    QImage image(64, 48, QImage::Format_RGB888);
    image.fill(Qt::white);
    const QImage before = image;
    ProfileImageProjector projector(image);
    projector.setPerspective(40.0, 1.333, 1.0, 30000.0);
    projector.drawPoint(0.0, 0.0, -10.0, projectorBlue);
    projector.drawLine(-10.0, 0.0, -10.0, 10.0, 0.0, -10.0, projectorBlue);
    EXPECT_EQ(image, before);

    QImage null;
    ProfileImageProjector nothing(null);
    nothing.drawPoint(0.0, 0.0, -10.0, projectorBlue);
    EXPECT_TRUE(null.isNull());
}

} // namespace
