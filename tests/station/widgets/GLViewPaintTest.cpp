// What the 3D view draws, read back from its framebuffer. Needs an OpenGL
// context: run under Xvfb (the offscreen platform has none, and these skip).
#include "WidgetTestSupport.h"

#include "engine/WorkingDirectory.h"

#include "engine/Gantrix.h"
#include "station/widgets/GLWidget.h"
#include "support/TestPassages.h"

#include <QMatrix4x4>
#include <QTest>

#include <optional>
#include <vector>

namespace {

using widgettest::ensureApplication;
using widgettest::pixelNear;

const QSize viewSize(520, 270);

// Where a model point lands in the grabbed picture, worked out with the usual
// perspective and look-at matrices; nullopt when it falls outside.
std::optional<QPoint> project(const GLWidget &view, const QVector3D &p, QSize size)
{
    QMatrix4x4 m;
    m.perspective(60.0f, float(size.width()) / float(size.height()), 1.0f, 90000.0f);
    m.lookAt(view.eye(), view.center(), view.up());
    m.translate(0, 0, -10);
    m.rotate(view.xRotation() / 16.0f, 1, 0, 0);
    m.rotate(view.yRotation() / 16.0f, 0, 1, 0);
    m.rotate(view.zRotation() / 16.0f, 0, 0, 1);
    const QVector4D clip = m * QVector4D(p, 1.0f);
    if (clip.w() <= 0)
        return std::nullopt;
    const QVector3D ndc = clip.toVector3DAffine();
    if (std::abs(ndc.x()) >= 1 || std::abs(ndc.y()) >= 1 || std::abs(ndc.z()) >= 1)
        return std::nullopt;
    return QPoint(int((ndc.x() + 1) / 2 * size.width()), int((1 - ndc.y()) / 2 * size.height()));
}

// A point is one pixel drawn with multisampling: where it straddles pixels its
// colour (0, 0.2, 1) spreads over up to four of them at a quarter strength, on top
// of whatever grid was there. Nothing else in the view has any blue.
bool isPointBlue(const QColor &c)
{
    return c.blue() >= 40;
}

bool isYellow(const QColor &c)
{
    return c.red() > 60 && c.green() > 60 && c.blue() < 40 && std::abs(c.red() - c.green()) < 20;
}

bool isDimGreen(const QColor &c)
{
    return c.green() > 12 && c.red() < 8 && c.blue() < 8;
}

ScanFrame frame(bool left, int distance, std::vector<PlanePoint> points)
{
    ScanFrame f;
    f.isLeft = left;
    f.distance = distance;
    f.points = std::move(points);
    return f;
}

class GLViewPaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        REQUIRE_OPENGL();
        view.emplace();
        view->resize(viewSize);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&*view, 10000));
    }

    QImage grab()
    {
        QImage image = view->grabFramebuffer();
        EXPECT_EQ(image.size(), viewSize * view->devicePixelRatio());
        return image;
    }

    std::optional<GLWidget> view;
};

TEST_F(GLViewPaint, GridsWithoutPointsWhenFewerThanSixFrames)
{
    // Five frames with points: not enough to be drawn.
    std::vector<ScanFrame> left;
    for (int i = 0; i < 5; ++i)
        left.push_back(frame(true, 1000 + 40 * i, { { 500, 2000 }, { -500, 2500 } }));
    view->setFrames(left, {});
    // Facing the upright grid from 10 m: all of it and some sky above it in view.
    view->showFrontView({ 2500, 3000, 9100 }, false);
    const QImage image = grab();
    widgettest::saveScreenshot(image, QStringLiteral("view3d_grids"));

    struct {
        QVector3D at;
        bool (*expected)(const QColor &);
        const char *what;
    } samples[] = {
        { { 1000, 3000, 0 }, isYellow, "coarse upright line x = 1000" },
        { { -5000, 4500, 0 }, isYellow, "coarse upright line x = -5000" },
        { { 4000, 1000, 0 }, isYellow, "coarse upright line x = 4000" },
        { { 4900, 2000, 0 }, isDimGreen, "fine upright line x = 4900" },
        { { -300, 5000, 0 }, isDimGreen, "fine upright line x = -300" },
        { { 2900, 0, 5000 }, isDimGreen, "ground line along z at x = 2900" },
        { { -2500, 0, 4000 }, isDimGreen, "ground line across at z = 4000" },
        { { 5000, 3000, 0 }, widgettest::isBlack, "no coarse line at x = 5000" },
        { { 450, 6500, 0 }, widgettest::isBlack, "above the upright grid" },
    };
    for (const auto &s : samples) {
        const auto px = project(*view, s.at, viewSize);
        ASSERT_TRUE(px) << s.what;
        const int radius = s.expected == widgettest::isBlack ? 0 : 1;
        EXPECT_TRUE(pixelNear(image, px->x(), px->y(), radius, s.expected))
            << s.what << " at " << px->x() << "," << px->y()
            << widgettest::describeAround(image, px->x(), px->y(), 2);
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_FALSE(isPointBlue(image.pixelColor(x, y))) << x << "," << y;
}

struct PointViewCase {
    const char *name;
    int view; // 0 default eye, 1 front, 2 left, 3 top
    int xRot, yRot, zRot;
};

class GLViewPoints : public GLViewPaint, public ::testing::WithParamInterface<PointViewCase>
{
};

TEST_P(GLViewPoints, PointsWhereTheProjectionPutsThem)
{
    const PointViewCase &c = GetParam();
    // Four left frames and three right ones; the points are drawn at
    // (x, y, distance - zc) with zc halfway between the first and last distance.
    std::vector<ScanFrame> left, right;
    for (int i = 0; i < 4; ++i)
        left.push_back(frame(
            true, 1000 + 400 * i, { { 800.7, 1200.0 + 150 * i }, { 300, 2400.0 + 100 * i } }));
    for (int i = 0; i < 3; ++i)
        right.push_back(frame(
            false, 2600 + 400 * i, { { -800.7, 1300.0 + 150 * i }, { -300, 2000.0 + 100 * i } }));
    view->setFrames(left, right);
    const float zc = 3400 + (1000 - 3400) / 2.0f; // 2200

    const Gantrix::Size size { 2000, 3000, 6000 };
    switch (c.view) {
    case 1:
        view->showFrontView(size, false);
        break;
    case 2:
        view->showLeftView(size);
        break;
    case 3:
        view->showTopView(size);
        break;
    default:
        break;
    }
    view->setXRotation(c.xRot);
    view->setYRotation(c.yRot);
    view->setZRotation(c.zRot);
    const QImage image = grab();
    widgettest::saveScreenshot(image, QStringLiteral("view3d_points_%1").arg(c.name));

    std::vector<QPoint> expected;
    for (const auto *list : { &left, &right })
        for (const ScanFrame &f : *list)
            for (const PlanePoint &p : f.points) {
                const auto px = project(*view,
                    QVector3D(float(std::trunc(p.x)), float(p.y), f.distance - zc), viewSize);
                ASSERT_TRUE(px) << "point " << p.x << "," << p.y << " off screen";
                expected.push_back(*px);
                EXPECT_TRUE(pixelNear(image, px->x(), px->y(), 1, isPointBlue))
                    << "point " << p.x << "," << p.y << "," << f.distance << " at " << px->x()
                    << "," << px->y() << widgettest::describeAround(image, px->x(), px->y(), 2);
            }
    // And no blue anywhere else.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!isPointBlue(image.pixelColor(x, y)))
                continue;
            bool near = false;
            for (const QPoint &e : expected)
                near = near || (std::abs(e.x() - x) <= 2 && std::abs(e.y() - y) <= 2);
            EXPECT_TRUE(near) << "stray point pixel at " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Views, GLViewPoints,
    ::testing::Values(PointViewCase { "DefaultEye", 0, 0, 0, 0 },
        PointViewCase { "Front", 1, 0, 0, 0 }, PointViewCase { "Left", 2, 0, 0, 0 },
        PointViewCase { "Top", 3, 0, 0, 0 },
        PointViewCase { "DefaultEyeTurned", 0, 16 * 20, 16 * 35, 0 },
        PointViewCase { "FrontRolled", 1, 16 * 10, 0, 16 * 30 },
        PointViewCase { "TopTurnedBelowZero", 3, 0, -16 * 25, 0 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GLViewPaint, ReplayedPassageSeenFromAbove)
{
    WorkingDirectory wd;
    const QString record = TestPassages::write(TestPassages::box(6000, 2400, 3000), 0, wd.path());
    ASSERT_FALSE(record.isEmpty());
    Gantrix engine;
    ASSERT_TRUE(view->replayRecord(engine, record));
    const QImage image = grab();
    widgettest::saveScreenshot(image, QStringLiteral("view3d_replay_top"));

    const auto &l = view->leftFrames();
    const auto &r = view->rightFrames();
    const float dFirst = float(l.front().distance);
    const float dLast = float(r.back().distance);
    const float zc = dLast + (dFirst - dLast) / 2.0f;
    int checked = 0;
    for (const auto *list : { &l, &r })
        for (const ScanFrame &f : *list)
            for (size_t k = 0; k < f.points.size(); k += 7) {
                const PlanePoint &p = f.points[k];
                const auto px
                    = project(*view, QVector3D(float(p.x), float(p.y), f.distance - zc), viewSize);
                if (!px)
                    continue;
                ++checked;
                EXPECT_TRUE(pixelNear(image, px->x(), px->y(), 1, isPointBlue))
                    << p.x << "," << p.y << "," << f.distance;
            }
    EXPECT_GT(checked, 200);

    // Seen from above the 2.4 m wide box covers a band across the middle of the
    // picture, and the lane beside it stays free of points.
    for (const QVector3D beside : { QVector3D(2900, 0, 500), QVector3D(-2900, 0, -1500) }) {
        const auto px = project(*view, beside, viewSize);
        ASSERT_TRUE(px);
        EXPECT_FALSE(pixelNear(image, px->x(), px->y(), 2, isPointBlue)) << beside.x();
    }
}

// Counts its paints.
class CountingView : public GLWidget
{
public:
    int paints = 0;

protected:
    void paintGL() override
    {
        GLWidget::paintGL();
        ++paints;
    }
};

// Lets the events of the given time pass; the count of paints meanwhile.
int paintsWhileIdle(const CountingView &view, int ms)
{
    const int before = view.paints;
    QTest::qWait(ms);
    return view.paints - before;
}

TEST(GLViewRepaint, PaintsOnlyWhenAskedAndNeverWhileNothingChanges)
{
    ensureApplication();
    REQUIRE_OPENGL();
    CountingView view;
    view.resize(viewSize);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 10000));
    QTRY_VERIFY_WITH_TIMEOUT(view.paints > 0, 20000);
    paintsWhileIdle(view, 200);
    EXPECT_EQ(paintsWhileIdle(view, 1000), 0);

    // A result: the frames and the top view, then a still picture again.
    std::vector<ScanFrame> left;
    for (int i = 0; i < 8; ++i)
        left.push_back(frame(true, 4000 - 400 * i, { { 1000, 1500 }, { -1000, 1500 } }));
    view.setFrames(left, {});
    view.showTopView({ 2500.0f, 3000.0f, 4000.0f });
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.paints > 0; }, 20000));
    const QImage picture = view.grabFramebuffer();
    paintsWhileIdle(view, 200);
    EXPECT_EQ(paintsWhileIdle(view, 1000), 0);

    // A rotation to the angle it has changes nothing; a new angle repaints.
    view.setXRotation(view.xRotation());
    EXPECT_EQ(paintsWhileIdle(view, 300), 0);
    const int before = view.paints;
    view.setXRotation(view.xRotation() + 16);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.paints > before; }, 20000));

    // The points drawn from the GPU's copy are the ones the view was given.
    int blue = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            blue += isPointBlue(picture.pixelColor(x, y)) ? 1 : 0;
    EXPECT_GT(blue, 0);
}

} // namespace
