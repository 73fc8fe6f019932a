// The calibration page drives the calibration view: the scanner geometry of the
// spin boxes at start and on every change, and the view mode buttons.
#include "WidgetTestSupport.h"

#include "station/StationWindowFixture.h"

#include "foundation/PrivateProfile.h"
#include "station/widgets/GLWidgetCalibration.h"

#include <QRadioButton>
#include <QSpinBox>

namespace {

class GLViewCalibrationPage : public stationtest::StationWindowTest
{
protected:
    void SetUp() override
    {
        StationWindowTest::SetUp();
        QFile f(QStringLiteral("VUD4odorOreruv.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Calibration]\r\nOffsetLeft=-1650\r\nHeightRight=3300\r\nFront2Start=25500\r\n");
    }

    GLWidgetCalibration *view() const { return child<GLWidgetCalibration>("widget_2D"); }
    QSpinBox *spin(const char *name) const { return child<QSpinBox>(name); }
};

TEST_F(GLViewCalibrationPage, ViewShowsTheStoredGeometryAndFollowsEveryChange)
{
    REQUIRE_OPENGL();
    open();
    GLWidgetCalibration *v = view();
    ASSERT_NE(v, nullptr);
    // At start: the station file's values, the window's defaults for the rest.
    EXPECT_FLOAT_EQ(v->leftOffsetX(), -1650.0f);
    EXPECT_FLOAT_EQ(v->rightOffsetX(), 1700.0f);
    EXPECT_FLOAT_EQ(v->leftHeight(), 3200.0f);
    EXPECT_FLOAT_EQ(v->rightHeight(), 3300.0f);
    EXPECT_FLOAT_EQ(v->frontHeight(), 4600.0f);
    EXPECT_FLOAT_EQ(v->frontStart(), 25500.0f);

    struct Case {
        const char *spinBox;
        int value;
        float (GLWidgetCalibration::*shown)() const;
    } cases[] = {
        { "sb_LeftScannerOffsetX", -1800, &GLWidgetCalibration::leftOffsetX },
        { "sb_RightScannerOffsetX", 1810, &GLWidgetCalibration::rightOffsetX },
        { "sb_LeftScannerHeight", 4500, &GLWidgetCalibration::leftHeight },
        { "sb_RightScannerHeight", 4510, &GLWidgetCalibration::rightHeight },
        { "sb_FronttScannerHeight", 1900, &GLWidgetCalibration::frontHeight },
        { "sb_Front2Start", 30000, &GLWidgetCalibration::frontStart },
    };
    for (const Case &c : cases) {
        spin(c.spinBox)->setValue(c.value);
        EXPECT_FLOAT_EQ((v->*c.shown)(), float(c.value)) << c.spinBox;
    }
    // Values the view does not draw leave it alone.
    const QRectF before = v->projection();
    spin("sb_LeftStart")->setValue(280);
    spin("sb_FrontX")->setValue(60000);
    EXPECT_EQ(v->projection(), before);
    EXPECT_EQ(PrivateProfile::readInt("Calibration", "LeftStart", 0), 280);
}

TEST_F(GLViewCalibrationPage, ModeButtonsSetModeZoomAndCentre)
{
    REQUIRE_OPENGL();
    open();
    GLWidgetCalibration *v = view();
    ASSERT_NE(v, nullptr);
    QWidget *page = child<QWidget>("widget_Calibration");
    page->setGeometry(NoFramMain::PanelShown);
    page->raise();
    auto *side = child<QRadioButton>("rb_SideScanner");
    auto *front = child<QRadioButton>("rb_FrontScanner");
    struct Case {
        int front2Start;
        float zoom;
        double centre;
    } cases[] = {
        { 25500, 26.0f, 12500.0 }, // 25 m: zoom 26, centre (26 x 500) - 500
        { 999, 1.0f, 0.0 },
        { 5400, 6.0f, 2500.0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.front2Start);
        spin("sb_Front2Start")->setValue(c.front2Start);
        QTest::mouseClick(front, Qt::LeftButton, {}, QPoint(8, front->height() / 2));
        ASSERT_TRUE(front->isChecked());
        EXPECT_FALSE(v->sideMode());
        EXPECT_FLOAT_EQ(v->zoom(), c.zoom);
        EXPECT_DOUBLE_EQ(v->panX(), c.centre);
        EXPECT_DOUBLE_EQ(v->projection().left(), c.centre - 500.0 * c.zoom);

        QTest::mouseClick(side, Qt::LeftButton, {}, QPoint(8, side->height() / 2));
        ASSERT_TRUE(side->isChecked());
        EXPECT_TRUE(v->sideMode());
        EXPECT_FLOAT_EQ(v->zoom(), 6.0f);
        EXPECT_DOUBLE_EQ(v->panX(), 0.0);
    }
}

// While the scanners run and "启动雷达" is pressed, the view shows what they see.
TEST_F(GLViewCalibrationPage, LiveProfilesOfTheRunningScannersAreShown)
{
    REQUIRE_OPENGL();
    NoFramMain &w = open();
    GLWidgetCalibration *v = view();
    ASSERT_NE(v, nullptr);
    w.widgetCalibrationInOut();
    ASSERT_TRUE(stationtest::waitFor([&] {
        return child<QWidget>("widget_Calibration")->geometry() == NoFramMain::PanelShown;
    }));
    click("tb_StartCalibration");
    EXPECT_FALSE(v->hasLiveProfiles()) << "stopped: nothing to show";

    click("tb_SystemInit");
    ASSERT_TRUE(w.isSystemStarted());
    // One scan of the left scanner: every beam 3000 mm away.
    QByteArray telegram = "0000000001 001 ";
    for (int i = 0; i < 235; ++i)
        telegram += "03000 ";
    left->handleTelegram(telegram.constData(), int(telegram.size()));
    ASSERT_TRUE(stationtest::waitFor([&] { return v->hasLiveProfiles(); }));
    widgettest::saveScreenshot(
        child<QWidget>("widget_Calibration")->grab().toImage(), QStringLiteral("calibration_live"));

    click("tb_StartCalibration"); // released: the last profiles stay for a closer look
    EXPECT_TRUE(v->hasLiveProfiles());
}

// The page as the integrator sees it, with the view drawing the geometry.
TEST_F(GLViewCalibrationPage, PagePicture)
{
    REQUIRE_OPENGL();
    NoFramMain &w = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 10000));
    QWidget *page = child<QWidget>("widget_Calibration");
    page->setGeometry(NoFramMain::PanelShown);
    page->raise();
    spin("sb_LeftScannerHeight")->setValue(4500);
    spin("sb_RightScannerHeight")->setValue(4500);
    const QImage picture = view()->grabFramebuffer();
    // Both scanner symbols are drawn: blue left of the centre line, red right of it.
    bool blue = false, red = false;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            blue = blue
                || (c.blue() > 200 && c.red() < 60 && c.green() < 60 && x < picture.width() / 2);
            red = red
                || (c.red() > 200 && c.blue() < 60 && c.green() < 60 && x > picture.width() / 2);
        }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(red);
    widgettest::saveScreenshot(page->grab().toImage(), QStringLiteral("calibration_page_gl"));
}

} // namespace
