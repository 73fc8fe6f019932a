// The gauge, 3D view and calibration view inside the station window: set-up,
// result hand-over, the viewpoint buttons, the 3D switch, replay and the
// calibration page's buttons.
#include "WidgetTestSupport.h"

#include "station/StationWindowFixture.h"

#include "station/widgets/GLWidget.h"
#include "station/widgets/GLWidgetCalibration.h"
#include "station/widgets/QCircularBar.h"
#include "support/TestPassages.h"

#include <QCheckBox>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

using stationtest::StationWindowTest;

class WindowViews : public StationWindowTest
{
protected:
    // A synthetic box passage measured by the window's engine as if it had just
    // driven through; the window handles the result.
    QString measurePassage(NoFramMain &w)
    {
        const QString record
            = TestPassages::write(TestPassages::box(7000, 2400, 3200), 0, root.filePath("lane"));
        EXPECT_FALSE(record.isEmpty());
        w.engine().SetImageFolder(root.filePath("images"));
        w.engine().SetRecordPrefix(record.left(record.size() - 5));
        w.engine().SetPresentNow(false);
        w.engine().SetPresentBefore(true);
        EXPECT_TRUE(w.engine().ProcessPassage());
        return record;
    }

    GLWidget *view() const { return child<GLWidget>("widget_3D"); }
};

// The OpenGL views inside the window (they need an OpenGL context; the
// offscreen platform has none and keeps placeholders instead).
class GLViewWindow : public WindowViews
{
};

TEST_F(WindowViews, ProgressGaugeAsTheWindowSetsItUp)
{
    open();
    auto *gauge = child<QCircularBar>("RoundBar6");
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->startAngle(), 210);
    EXPECT_EQ(gauge->endAngle(), -30);
    EXPECT_EQ(gauge->barSize(), 6);
    EXPECT_EQ(gauge->minValue(), 0.0);
    EXPECT_EQ(gauge->maxValue(), 100.0);
    EXPECT_EQ(gauge->value(), 20.0);
    EXPECT_EQ(gauge->precision(), 1);
    EXPECT_EQ(gauge->steps(), 20);
    EXPECT_EQ(gauge->foreground(), QColor(0, 240, 0));
    EXPECT_FALSE(gauge->enableThreshold());
    EXPECT_TRUE(gauge->label().isEmpty());
    EXPECT_TRUE(gauge->circularBarEnabled());
    EXPECT_FALSE(gauge->enableNumericIndicator());
    EXPECT_TRUE(gauge->coverGlassEnabled());
    EXPECT_EQ(gauge->tickSpacing(), 12);
}

TEST_F(GLViewWindow, ResultFillsTheViewFromAboveAndButtonsMoveTheEye)
{
    REQUIRE_OPENGL();
    NoFramMain &w = open();
    measurePassage(w);
    GLWidget *v = view();
    ASSERT_NE(v, nullptr);
    ASSERT_GE(w.engine().LeftFrames().size() + w.engine().RightFrames().size(), 6u);
    EXPECT_EQ(v->leftFrames().size(), w.engine().LeftFrames().size());
    EXPECT_EQ(v->rightFrames().size(), w.engine().RightFrames().size());
    const Gantrix::Size size = w.engine().OverallSize();
    EXPECT_NEAR(size.length, 7000, 150);
    EXPECT_EQ(v->eye(), QVector3D(0, size.length, 0));
    EXPECT_EQ(v->center(), QVector3D(0, size.height / 2, 0));
    EXPECT_EQ(v->up(), QVector3D(-1, 0, 0));

    // The copies stay when the engine reads another passage into its lists.
    const std::vector<ScanFrame> before = v->rightFrames();
    const QString other
        = TestPassages::write(TestPassages::box(3000, 1800, 1500), 0, root.filePath("other"));
    ASSERT_TRUE(w.engine().ReadScanRecord(other));
    ASSERT_NE(w.engine().RightFrames().size(), before.size());
    ASSERT_EQ(v->rightFrames().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(v->rightFrames()[i].distance, before[i].distance);
        EXPECT_EQ(v->rightFrames()[i].points.size(), before[i].points.size());
    }

    // The viewpoints follow the engine's current overall size.
    const Gantrix::Size now = w.engine().OverallSize();
    v->setXRotation(320);
    child<QPushButton>("pb_widget_3DFrontView")->click();
    EXPECT_TRUE(qFuzzyCompare(v->eye(), QVector3D(0, now.height / 2, now.length * 0.4f / 0.364f)));
    EXPECT_EQ(v->xRotation(), 0);
    child<QPushButton>("pb_widget_3DMaxLeftView")->click();
    EXPECT_TRUE(qFuzzyCompare(v->eye(), QVector3D(now.length * 0.45f / 0.5f, now.height, 0)));
    child<QPushButton>("pb_widget_3DMaxTopView")->click();
    EXPECT_EQ(v->eye(), QVector3D(0, now.length, 0));
}

TEST_F(GLViewWindow, SwitchingThe3DOutlineOffEmptiesTheView)
{
    REQUIRE_OPENGL();
    NoFramMain &w = open();
    measurePassage(w);
    ASSERT_FALSE(view()->leftFrames().empty());
    auto *outline = child<QCheckBox>("cb_3d2d");
    outline->setChecked(true);
    EXPECT_FALSE(view()->leftFrames().empty()); // turning it on changes nothing
    outline->setChecked(false);
    EXPECT_TRUE(view()->leftFrames().empty());
    EXPECT_TRUE(view()->rightFrames().empty());
    EXPECT_FALSE(w.engine().PresentBefore());
}

TEST_F(GLViewWindow, ReplayShowsAStoredPassage)
{
    REQUIRE_OPENGL();
    NoFramMain &w = open();
    const QString record
        = TestPassages::write(TestPassages::box(5000, 2200, 2800), 0, root.filePath("stored"));
    ASSERT_FALSE(record.isEmpty());
    w.replayRecord(record);
    ASSERT_FALSE(view()->leftFrames().empty());
    EXPECT_EQ(view()->leftFrames().size(), w.engine().LeftFrames().size());
    EXPECT_EQ(view()->up(), QVector3D(-1, 0, 0));
    // A front view of a replayed record keeps facing the vehicle even without a
    // measured height.
    child<QPushButton>("pb_widget_3DFrontView")->click();
    EXPECT_NE(view()->eye(), QVector3D(0, 1, 10));
}

TEST_F(GLViewWindow, CalibrationPageButtonsDriveTheView)
{
    REQUIRE_OPENGL();
    open();
    auto *calibration = window->findChild<GLWidgetCalibration *>("widget_2D");
    ASSERT_NE(calibration, nullptr);
    // The front view reaches out to the front start distance of the spin box.
    child<QSpinBox>("sb_Front2Start")->setValue(12000);
    EXPECT_FLOAT_EQ(calibration->frontStart(), 12000.0f);

    child<QRadioButton>("rb_FrontScanner")->setChecked(true);
    EXPECT_FALSE(calibration->sideMode());
    EXPECT_FLOAT_EQ(calibration->zoom(), 13.0f);
    EXPECT_DOUBLE_EQ(calibration->panX(), 6000.0);
    child<QRadioButton>("rb_SideScanner")->setChecked(true);
    EXPECT_TRUE(calibration->sideMode());
    EXPECT_FLOAT_EQ(calibration->zoom(), 6.0f);
    EXPECT_DOUBLE_EQ(calibration->panX(), 0.0);

    auto *start = child<QToolButton>("tb_StartCalibration");
    start->click();
    EXPECT_TRUE(calibration->paused());
    EXPECT_EQ(start->text(), QStringLiteral("暂停雷达"));
    start->click();
    EXPECT_FALSE(calibration->paused());
    EXPECT_EQ(start->text(), QStringLiteral("启动雷达"));
}

TEST_F(GLViewWindow, PassagePointsShowInTheWindow)
{
    REQUIRE_OPENGL();
    NoFramMain &w = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 10000));
    measurePassage(w);
    const QImage picture = view()->grabFramebuffer();
    int blue = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            blue += picture.pixelColor(x, y).blue() >= 40 ? 1 : 0;
    // Seen from above the 7 m box fills a good part of the 520 x 270 view.
    EXPECT_GT(blue, picture.width() * picture.height() / 10);
    widgettest::saveScreenshot(w.grab().toImage(), QStringLiteral("window_result_3d"));
    widgettest::saveScreenshot(picture, QStringLiteral("window_view3d"));
}

// Without an OpenGL context the window keeps plain placeholders under the
// views' names, and everything that would drive the views leaves them alone.
TEST_F(WindowViews, WithoutOpenGLThePlaceholdersStayAndTheButtonsDoNothing)
{
    if (widgettest::openGLAvailable())
        GTEST_SKIP() << "this display has OpenGL: the views themselves are in the window";
    NoFramMain &w = open();
    for (const char *name : { "widget_3D", "widget_2D" }) {
        QWidget *placeholder = child<QWidget>(name);
        ASSERT_NE(placeholder, nullptr) << name;
        EXPECT_EQ(qobject_cast<QOpenGLWidget *>(placeholder), nullptr) << name;
    }
    EXPECT_NE(child<QCircularBar>("RoundBar6"), nullptr);

    measurePassage(w);
    for (const char *button :
        { "pb_widget_3DFrontView", "pb_widget_3DMaxTopView", "pb_widget_3DMaxLeftView" })
        child<QPushButton>(button)->click();
    auto *outline = child<QCheckBox>("cb_3d2d");
    outline->setChecked(true);
    outline->setChecked(false);
    EXPECT_FALSE(w.engine().PresentBefore());
    w.replayRecord(
        TestPassages::write(TestPassages::box(5000, 2200, 2800), 0, root.filePath("stored")));

    child<QRadioButton>("rb_FrontScanner")->setChecked(true);
    child<QRadioButton>("rb_SideScanner")->setChecked(true);
    auto *start = child<QToolButton>("tb_StartCalibration");
    start->click();
    EXPECT_EQ(start->text(), QStringLiteral("暂停雷达"));
}

} // namespace
