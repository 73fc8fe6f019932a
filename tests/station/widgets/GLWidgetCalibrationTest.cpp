// The calibration view: keyboard pan and zoom, its projection, and (under a
// display with OpenGL) where it draws the scanners.
#include "WidgetTestSupport.h"

#include "station/widgets/GLWidgetCalibration.h"

#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <functional>
#include <optional>

namespace {

using widgettest::ensureApplication;

// A parent that records the keys reaching it.
class KeyRecorder : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

struct KeyCase {
    const char *name;
    float startZoom;
    QList<int> keys;
    double panX, panY;
    float zoom;
};

class CalibrationKeys : public ::testing::TestWithParam<KeyCase>
{
protected:
    void SetUp() override { ensureApplication(); }
};

TEST_P(CalibrationKeys, PanAndZoom)
{
    const KeyCase &c = GetParam();
    KeyRecorder parent;
    auto *view = new GLWidgetCalibration(&parent);
    view->setZoom(c.startZoom);
    for (int key : c.keys)
        QTest::keyClick(view, Qt::Key(key));
    EXPECT_DOUBLE_EQ(view->panX(), c.panX);
    EXPECT_DOUBLE_EQ(view->panY(), c.panY);
    EXPECT_FLOAT_EQ(view->zoom(), c.zoom);
    // The projection follows at once.
    const QRectF p = view->projection();
    EXPECT_DOUBLE_EQ(p.left(), c.panX - 500.0 * c.zoom);
    EXPECT_DOUBLE_EQ(p.right(), c.panX + 500.0 * c.zoom);
    EXPECT_DOUBLE_EQ(
        p.top(), c.panY - 80.0 * c.zoom); // QRectF's top is the smaller y: the bottom edge
    EXPECT_DOUBLE_EQ(p.bottom(), c.panY + 600.0 * c.zoom);
    // Every key travels on to the parent.
    EXPECT_EQ(parent.keys, c.keys);
}

INSTANTIATE_TEST_SUITE_P(Table, CalibrationKeys,
    ::testing::Values(KeyCase { "Left", 10, { Qt::Key_Left }, -100, 0, 10 },
        KeyCase { "Right", 10, { Qt::Key_Right, Qt::Key_Right }, 200, 0, 10 },
        KeyCase { "Up", 10, { Qt::Key_Up }, 0, 100, 10 },
        KeyCase { "Down", 10, { Qt::Key_Down, Qt::Key_Down, Qt::Key_Up }, 0, -100, 10 },
        KeyCase { "PlusZoomsIn", 10, { Qt::Key_Plus }, 0, 0, 9 },
        KeyCase { "CommaZoomsIn", 3, { Qt::Key_Comma, Qt::Key_Comma }, 0, 0, 1 },
        KeyCase { "PlusAtOneStaysAtOne", 1, { Qt::Key_Plus }, 0, 0, 1 },
        KeyCase { "MinusZoomsOut", 10, { Qt::Key_Minus }, 0, 0, 11 },
        KeyCase { "SlashZoomsOut", 6, { Qt::Key_Slash, Qt::Key_Slash }, 0, 0, 8 },
        KeyCase {
            "OtherKeysChangeNothing", 10, { Qt::Key_A, Qt::Key_Space, Qt::Key_Escape }, 0, 0, 10 },
        KeyCase { "PanKeepsOverZoomKeys", 10, { Qt::Key_Left, Qt::Key_Up, Qt::Key_Minus }, -100,
            100, 11 }),
    [](const auto &info) { return std::string(info.param.name); });

class Calibration : public ::testing::Test
{
protected:
    void SetUp() override { ensureApplication(); }
};

TEST_F(Calibration, StartsInSideMode)
{
    GLWidgetCalibration view;
    EXPECT_TRUE(view.sideMode());
    EXPECT_FLOAT_EQ(view.zoom(), 10.0f);
    EXPECT_EQ(view.projection(), QRectF(-5000, -800, 10000, 6800));
    EXPECT_FALSE(view.paused());
}

TEST_F(Calibration, RunsNoTimer)
{
    GLWidgetCalibration view;
    EXPECT_TRUE(view.findChildren<QTimer *>().isEmpty());
}

TEST_F(Calibration, ZoomRecentresAndPanXMovesTheWindow)
{
    GLWidgetCalibration view;
    QTest::keyClick(&view, Qt::Key_Left);
    QTest::keyClick(&view, Qt::Key_Up);
    view.setZoom(6);
    EXPECT_EQ(view.panX(), 0.0);
    EXPECT_EQ(view.panY(), 0.0);
    EXPECT_EQ(view.projection(), QRectF(-3000, -480, 6000, 4080));
    // The front scanner page: zoom from the start distance, then centre on it.
    view.setZoom(12000 / 1000 + 1);
    view.setPanX((12000 / 1000 + 1) * 500 - 500);
    EXPECT_EQ(view.projection(), QRectF(-500, -1040, 13000, 8840));
}

TEST_F(Calibration, WheelAndMouseMovesLeaveTheViewAlone)
{
    GLWidgetCalibration view;
    view.resize(200, 200);
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &wheel);
    QTest::mouseMove(&view, QPoint(10, 10));
    QTest::mouseMove(&view, QPoint(90, 120));
    EXPECT_FLOAT_EQ(view.zoom(), 10.0f);
    EXPECT_EQ(view.panX(), 0.0);
    EXPECT_EQ(view.panY(), 0.0);
}

// Counts its paints.
class CountingCalibration : public GLWidgetCalibration
{
public:
    int paints = 0;

protected:
    void paintGL() override
    {
        GLWidgetCalibration::paintGL();
        ++paints;
    }
};

class GLViewCalibrationPaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        REQUIRE_OPENGL();
        view.emplace();
        view->resize(size);
        view->setLeftOffsetX(1800);
        view->setRightOffsetX(-1700);
        view->setLeftHeight(2600);
        view->setRightHeight(2400);
        view->setFrontHeight(5200);
        view->setFrontStart(12000);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&*view, 10000));
    }

    // Where a point of the plane lands in the picture under the current projection.
    QPoint place(double x, double y) const
    {
        const QRectF p = view->projection();
        return QPoint(int((x - p.left()) / p.width() * size.width()),
            int((p.bottom() - y) / p.height() * size.height()));
    }

    const QSize size { 400, 300 };
    std::optional<CountingCalibration> view;
};

bool isBlue(const QColor &c)
{
    return c.blue() > 200 && c.red() < 40 && c.green() < 40;
}

bool isRed(const QColor &c)
{
    return c.red() > 200 && c.green() < 40 && c.blue() < 40;
}

TEST_F(GLViewCalibrationPaint, SideModeShowsBothScannersWhereConfigured)
{
    view->setSideMode(true);
    view->setZoom(6);
    QImage image = view->grabFramebuffer();
    widgettest::saveScreenshot(image, QStringLiteral("calibration_side"));

    // Symbols span x +-70 and y from height - 64 to height + 104.
    EXPECT_TRUE(isBlue(image.pixelColor(place(1800, 2620))));
    EXPECT_TRUE(isRed(image.pixelColor(place(-1700, 2420))));
    EXPECT_FALSE(isBlue(image.pixelColor(place(1800, 2400))));
    EXPECT_FALSE(isRed(image.pixelColor(place(-1700, 2200))));
    EXPECT_FALSE(isBlue(image.pixelColor(place(1950, 2620))));
    // The x axis runs along the road in green.
    EXPECT_TRUE(widgettest::pixelNear(image, place(-2550, 0).x(), place(-2550, 0).y(), 1,
        [](const QColor &c) { return c.green() > 150 && c.red() < 60; }));

    // Panning right by 300 mm moves the drawing 300 mm to the left on screen.
    const QPoint before = place(1800, 2620);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&*view, Qt::Key_Right);
    image = view->grabFramebuffer();
    const QPoint after = place(1800, 2620);
    EXPECT_EQ(before.x() - after.x(), int(300.0 / 6000 * size.width()));
    EXPECT_TRUE(isBlue(image.pixelColor(after)));

    // Geometry changes show up at the next redraw.
    view->setLeftHeight(1000);
    image = view->grabFramebuffer();
    EXPECT_TRUE(isBlue(image.pixelColor(place(1800, 1020))));
    EXPECT_FALSE(isBlue(image.pixelColor(place(1800, 2620))));
}

TEST_F(GLViewCalibrationPaint, FrontModeShowsTheFrontScanner)
{
    view->setSideMode(false);
    view->setZoom(13);
    view->setPanX(13 * 500 - 500);
    const QImage image = view->grabFramebuffer();
    widgettest::saveScreenshot(image, QStringLiteral("calibration_front"));
    EXPECT_TRUE(isBlue(image.pixelColor(place(12000, 5220))));
    EXPECT_FALSE(isRed(image.pixelColor(place(-1700, 2420))));
    // Side scanner symbols are not part of this mode.
    EXPECT_FALSE(isBlue(image.pixelColor(place(1800, 2620))));
}

bool isLiveBlue(const QColor &c)
{
    return c.blue() > 200 && c.green() > 130 && c.red() > 40 && c.red() < 120;
}

// Live points are drawn over the schematic: the side scanners' mirrored so
// that a beam at the scanner lands on its symbol, the front scanner's along
// the lane.
TEST_F(GLViewCalibrationPaint, LiveProfilesAreDrawnWhereTheScannersSee)
{
    view->setSideMode(true);
    view->setZoom(6);
    std::vector<QPointF> road;
    for (int x = -2000; x <= 2000; x += 20)
        road.emplace_back(x, 0.0);
    view->setLiveProfiles({ QPointF(-1000, 1500), QPointF(-1800, 2620) }, {}, {});
    QImage image = view->grabFramebuffer();
    widgettest::saveScreenshot(image, QStringLiteral("calibration_live_side"));
    const QPoint at = place(1000, 1500);
    EXPECT_TRUE(widgettest::pixelNear(image, at.x(), at.y(), 1, isLiveBlue));
    const QPoint mirror = place(-1000, 1500);
    EXPECT_FALSE(widgettest::pixelNear(image, mirror.x(), mirror.y(), 2, isLiveBlue));
    // The beam at the scanner's own place is drawn over its symbol.
    const QPoint symbol = place(1800, 2620);
    EXPECT_TRUE(widgettest::pixelNear(image, symbol.x(), symbol.y(), 1, isLiveBlue));

    view->setLiveProfiles({}, road, { QPointF(20000, 1000) });
    image = view->grabFramebuffer();
    const QPoint onRoad = place(-500, 0);
    EXPECT_TRUE(widgettest::pixelNear(image, onRoad.x(), onRoad.y(), 1,
        [](const QColor &c) { return c.red() > 200 && c.green() > 90 && c.blue() > 90; }));

    view->setSideMode(false);
    view->setZoom(26);
    view->setPanX(26 * 500 - 500);
    image = view->grabFramebuffer();
    widgettest::saveScreenshot(image, QStringLiteral("calibration_live_front"));
    const QPoint front = place(20000, 1000);
    EXPECT_TRUE(widgettest::pixelNear(image, front.x(), front.y(), 1, isLiveBlue));

    view->clearLiveProfiles();
    EXPECT_FALSE(view->hasLiveProfiles());
    image = view->grabFramebuffer();
    EXPECT_FALSE(widgettest::pixelNear(image, front.x(), front.y(), 1, isLiveBlue));
}

// Lets the events of the given time pass; the count of paints meanwhile.
int paintsWhileIdle(const CountingCalibration &view, int ms)
{
    const int before = view.paints;
    QTest::qWait(ms);
    return view.paints - before;
}

TEST_F(GLViewCalibrationPaint, RedrawsOnlyWhenWhatItShowsChanges)
{
    // The first picture of the new window.
    QTRY_VERIFY_WITH_TIMEOUT(view->paints > 0, 20000);
    paintsWhileIdle(*view, 200);
    // Nothing changes: no paint at all.
    EXPECT_EQ(paintsWhileIdle(*view, 1000), 0);

    // A geometry value, the mode, zoom and pan each bring one redraw.
    const auto redrawsAfter = [this](const std::function<void()> &change) {
        const int before = view->paints;
        change();
        return QTest::qWaitFor([&] { return view->paints > before; }, 20000);
    };
    EXPECT_TRUE(redrawsAfter([this] { view->setLeftHeight(1000); }));
    EXPECT_TRUE(redrawsAfter([this] { view->setSideMode(false); }));
    EXPECT_TRUE(redrawsAfter([this] { view->setZoom(13); }));
    EXPECT_TRUE(redrawsAfter([this] { view->setPanX(6000); }));
    EXPECT_TRUE(redrawsAfter([this] { QTest::keyClick(&*view, Qt::Key_Up); }));

    // The same values again change nothing, and neither does a key that does nothing.
    paintsWhileIdle(*view, 200);
    view->setLeftHeight(1000);
    view->setSideMode(false);
    view->setPanX(6000);
    view->setPaused(true);
    QTest::keyClick(&*view, Qt::Key_A);
    EXPECT_EQ(paintsWhileIdle(*view, 500), 0);
}

} // namespace
