// The circular bar gauge: its values, range checks, indicator and what it paints.
#include "WidgetTestSupport.h"

#include "station/widgets/QCircularBar.h"

#include <QLCDNumber>
#include <QSignalSpy>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using widgettest::ensureApplication;

// %1, %2 and %3 are filled with red, green and blue in that order, so QColor(0, 166, 8) gives "...
// color: rgb(0,166,8);".
const QString foregroundStyle
    = QStringLiteral("background-color: transparent; color: rgb(%1,%2,%3);");

QString styleFor(const QColor &c)
{
    return foregroundStyle.arg(c.red()).arg(c.green()).arg(c.blue());
}

QLCDNumber *indicatorOf(QCircularBar &bar)
{
    // Returns the first QLCDNumber child found, or nullptr if the gauge has none.
    return bar.findChild<QLCDNumber *>();
}

std::vector<int> codes(const QSignalSpy &spy)
{
    // Collects the first argument of each recorded emission as an int, in emission order.
    std::vector<int> out;
    for (const auto &args : spy)
        out.push_back(args.at(0).toInt());
    return out;
}

// The window's progress gauge, set up the way the main window does it.
void setUpAsProgressGauge(QCircularBar &bar)
{
    // The arc runs from 210 down to -30, a span of 240 degrees. With 20 steps the ticks fall every
    // 12 degrees. The value 20 is set after both limits, so it lies inside 0..100.
    bar.setStartAngle(210);
    bar.setEndAngle(-30);
    bar.setBarSize(6);
    bar.setMinValue(0);
    bar.setMaxValue(100);
    bar.setValue(20);
    bar.setPrecision(1);
    bar.setSteps(20);
    bar.setForeground(QColor(0, 240, 0));
    bar.setThresholdEnabled(false);
    bar.setLabel(QString());
    bar.setCircularBarEnabled(true);
    bar.setNumericIndicatorEnabled(false);
    bar.setCoverGlassEnabled(true);
}

// Pixel of a point at radius r (gauge units) and angle a (degrees, counter-clockwise
// from 3 o'clock) on a square gauge of side pixels.
QPoint onDial(int side, double r, double a)
{
    // One gauge unit is side / 100 pixels, measured from the centre. y is subtracted because
    // screen y grows downward. With side 400, r 38.5 and a 90, the point is (200, 200 - 154) =
    // (200, 46).
    const double rad = a * std::numbers::pi / 180.0;
    const double scale = side / 100.0;
    return QPoint(int(std::lround(side / 2.0 + scale * r * std::cos(rad))),
        int(std::lround(side / 2.0 - scale * r * std::sin(rad))));
}

bool isBarColour(const QColor &c)
{
    // The colour must be clearly green, above 60 and more than twice both red and blue. That rules
    // out the black background, the dark track and the gray of a disabled bar.
    return c.green() > 60 && c.green() > 2 * c.red() && c.green() > 2 * c.blue();
}

class CircularBar : public ::testing::Test
{
protected:
    void SetUp() override { ensureApplication(); }
};

TEST_F(CircularBar, ConstructorDefaults)
{
    QCircularBar bar;
    EXPECT_EQ(bar.precision(), 0);
    EXPECT_EQ(bar.steps(), 20);
    EXPECT_EQ(bar.barSize(), 5);
    EXPECT_EQ(bar.minimumSize(), QSize(80, 80));
    EXPECT_EQ(bar.startAngle(), 225);
    EXPECT_EQ(bar.endAngle(), -45);
    EXPECT_EQ(bar.foreground(), QColor(0, 166, 8));
    EXPECT_EQ(bar.background(), QColor(Qt::black));
    EXPECT_TRUE(bar.enableNumericIndicator());
    EXPECT_FALSE(bar.automaticDigitCount());
    EXPECT_EQ(bar.minValue(), 0.0);
    EXPECT_EQ(bar.maxValue(), 100.0);
    EXPECT_EQ(bar.digitCount(), 5);
    EXPECT_EQ(bar.value(), 0.0);
    EXPECT_EQ(bar.label(), QStringLiteral("Label"));
    EXPECT_EQ(bar.threshold(), 80.0);
    // Setting the threshold switched the threshold display back on.
    EXPECT_TRUE(bar.enableThreshold());
    EXPECT_TRUE(bar.circularBarEnabled());
    EXPECT_TRUE(bar.coverGlassEnabled());
    EXPECT_TRUE(bar.isEnabled());

    // The indicator is a flat child LCD whose text colour follows the foreground.
    QLCDNumber *lcd = indicatorOf(bar);
    ASSERT_NE(lcd, nullptr);
    EXPECT_EQ(lcd->parent(), &bar);
    EXPECT_EQ(lcd->segmentStyle(), QLCDNumber::Flat);
    EXPECT_EQ(lcd->styleSheet(), styleFor(QColor(0, 166, 8)));
}

TEST_F(CircularBar, PropertiesGoThroughTheirSetters)
{
    QCircularBar bar;
    QSignalSpy errors(&bar, &QCircularBar::errorSignal);
    // Writing through the property system takes the same checks as the slots.
    EXPECT_TRUE(bar.setProperty("maxValue", 50.0));
    EXPECT_EQ(bar.maxValue(), 50.0);
    bar.setProperty("maxValue", -1.0);
    EXPECT_EQ(bar.maxValue(), 50.0);
    EXPECT_EQ(codes(errors), std::vector<int>({ 1 }));
    bar.setProperty("foreground", QColor(10, 20, 30));
    EXPECT_EQ(indicatorOf(bar)->styleSheet(), styleFor(QColor(10, 20, 30)));
    bar.setProperty("enableNumericIndicator", false);
    EXPECT_TRUE(indicatorOf(bar)->isHidden());
    bar.setProperty("enableNumericIndicator", true);
    EXPECT_FALSE(indicatorOf(bar)->isHidden());
}

struct ValueCase {
    const char *name;
    // threshold 0 turns the threshold off. first is applied before the spies exist, so its signals
    // are not counted.
    double threshold; // 0: threshold display off
    double first; // value applied before
    double v;
    double stored;
    double shown; // indicator number afterwards
    std::vector<int> errors;
    std::vector<bool> alarms;
    QColor colour; // indicator text colour afterwards
};

class CircularBarValue : public ::testing::TestWithParam<ValueCase>
{
protected:
    void SetUp() override { ensureApplication(); }
};

TEST_P(CircularBarValue, StoresClampsAndSignals)
{
    const ValueCase &c = GetParam();
    QCircularBar bar;
    if (c.threshold > 0)
        bar.setThreshold(c.threshold);
    else
        bar.setThresholdEnabled(false);
    bar.setValue(c.first);

    QSignalSpy errors(&bar, &QCircularBar::errorSignal);
    QSignalSpy alarms(&bar, &QCircularBar::thresholdAlarm);
    bar.setValue(c.v);

    EXPECT_DOUBLE_EQ(bar.value(), c.stored);
    EXPECT_DOUBLE_EQ(indicatorOf(bar)->value(), c.shown);
    EXPECT_EQ(codes(errors), c.errors);
    std::vector<bool> seen;
    for (const auto &args : alarms)
        seen.push_back(args.at(0).toBool());
    EXPECT_EQ(seen, c.alarms);
    EXPECT_EQ(indicatorOf(bar)->styleSheet(), styleFor(c.colour));
}

const QColor green(0, 166, 8);
const QColor alarmRed(200, 0, 0);

// An out-of-range value is clamped to the limit and emits error 8, while the indicator keeps the
// previous number (30, or 10). Above the threshold emits alarm true and shows red, and below emits
// false and shows green. Exactly 80 emits nothing yet still shows red.
INSTANTIATE_TEST_SUITE_P(Table, CircularBarValue,
    ::testing::Values(ValueCase { "InRange", 0, 10, 42.5, 42.5, 42.5, {}, {}, green },
        ValueCase { "AboveMaximumClampsAndKeepsNumber", 0, 30, 150, 100, 30, { 8 }, {}, green },
        ValueCase { "BelowMinimumClampsAndKeepsNumber", 0, 30, -1, 0, 30, { 8 }, {}, green },
        ValueCase { "AtMaximum", 0, 30, 100, 100, 100, {}, {}, green },
        ValueCase { "AboveThreshold", 80, 10, 81, 81, 81, {}, { true }, alarmRed },
        ValueCase { "BelowThreshold", 80, 10, 79, 79, 79, {}, { false }, green },
        ValueCase { "AtThresholdNoAlarmButRed", 80, 10, 80, 80, 80, {}, {}, alarmRed },
        ValueCase { "ClampedAboveThreshold", 80, 10, 150, 100, 10, { 8 }, { true }, alarmRed }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CircularBar, RangeAndThresholdChecks)
{
    QCircularBar bar;
    QSignalSpy errors(&bar, &QCircularBar::errorSignal);

    // A maximum equal to the minimum of 0 fails with code 1. Thresholds of 100 and 0 fail with
    // code 3 each, because a threshold must lie strictly inside 0..100.
    bar.setMaxValue(0); // not above the minimum
    EXPECT_EQ(bar.maxValue(), 100.0);
    bar.setThreshold(100); // not strictly inside the range
    bar.setThreshold(0);
    EXPECT_EQ(bar.threshold(), 80.0);
    EXPECT_EQ(codes(errors), std::vector<int>({ 1, 3, 3 }));

    bar.setThresholdEnabled(false);
    // A valid threshold is stored even while the display is off, and storing it turns the display
    // back on.
    bar.setThreshold(60);
    EXPECT_EQ(bar.threshold(), 60.0);
    EXPECT_TRUE(bar.enableThreshold());

    // The minimum is taken unchecked.
    bar.setMinValue(500);
    EXPECT_EQ(bar.minValue(), 500.0);

    // Step counts below 2 (1 and -3) leave the old 20; 2 is accepted.
    bar.setSteps(1);
    bar.setSteps(-3);
    EXPECT_EQ(bar.steps(), 20);
    bar.setSteps(2);
    EXPECT_EQ(bar.steps(), 2);
}

struct DigitCase {
    double v;
    int digits;
};

class CircularBarDigits : public ::testing::TestWithParam<DigitCase>
{
protected:
    void SetUp() override { ensureApplication(); }
};

TEST_P(CircularBarDigits, AutomaticDigitCount)
{
    const DigitCase &c = GetParam();
    QCircularBar bar;
    // The range is widened so no table value is clamped. A digit count of 0 turns on the automatic
    // count.
    bar.setMinValue(-10000);
    bar.setMaxValue(10000);
    bar.setDigitCount(0);
    EXPECT_TRUE(bar.automaticDigitCount());
    bar.setValue(c.v);
    EXPECT_EQ(bar.digitCount(), c.digits) << c.v;
    EXPECT_EQ(QCircularBar::digitsFor(c.v), c.digits);
}

INSTANTIATE_TEST_SUITE_P(Table, CircularBarDigits,
    ::testing::Values(DigitCase { 0, 1 }, DigitCase { -5, 2 }, DigitCase { 123.7, 3 },
        DigitCase { 9.99, 1 }, DigitCase { 10, 2 }, DigitCase { 99.5, 2 }, DigitCase { -0.5, 1 },
        DigitCase { -123, 4 }, DigitCase { 100, 3 }));

TEST_F(CircularBar, FixedDigitCountReplacesTheAutomaticOne)
{
    QCircularBar bar;
    // -1 also selects the automatic count, so 7 gets 1 digit. A positive count then fixes the
    // width at 4.
    bar.setDigitCount(-1);
    bar.setValue(7);
    EXPECT_EQ(bar.digitCount(), 1);
    bar.setDigitCount(4);
    EXPECT_FALSE(bar.automaticDigitCount());
    bar.setValue(55);
    EXPECT_EQ(bar.digitCount(), 4);
    // Without the automatic count, values keep the count they were given.
    QCircularBar fixed;
    fixed.setValue(12);
    EXPECT_EQ(fixed.digitCount(), 5);
}

TEST_F(CircularBar, DisabledGaugeIgnoresValuesAndGraysItsNumber)
{
    QCircularBar bar;
    // 90 is above the default threshold of 80, so the number is red before the gauge is disabled.
    bar.setValue(90); // above the threshold of 80: red
    bar.setEnabled(false);
    EXPECT_EQ(indicatorOf(bar)->styleSheet(),
        QStringLiteral("background-color: transparent; color: rgb(200,200,200);"));
    QSignalSpy errors(&bar, &QCircularBar::errorSignal);
    // While disabled, values are dropped without error signals, even the out-of-range 500.
    bar.setValue(20);
    bar.setValue(500);
    EXPECT_EQ(bar.value(), 90.0);
    EXPECT_TRUE(errors.isEmpty());

    QSignalSpy alarms(&bar, &QCircularBar::thresholdAlarm);
    // Re-enabling restores the red and emits alarm true again for the kept 90.
    bar.setEnabled(true);
    EXPECT_EQ(indicatorOf(bar)->styleSheet(), styleFor(alarmRed));
    ASSERT_EQ(alarms.size(), 1);
    EXPECT_TRUE(alarms.at(0).at(0).toBool());
}

TEST_F(CircularBar, IndicatorLayoutFollowsTheSize)
{
    // The indicator takes the middle half of the width and the middle third of the height, with
    // integer division. For 81x99 that gives x = 81 / 4 = 20, width 40, y = 99 / 3 = 33 and height
    // 33.
    struct {
        QSize size;
        QRect indicator;
    } cases[] = {
        { { 200, 120 }, { 50, 40, 100, 40 } },
        { { 81, 99 }, { 20, 33, 40, 33 } },
        { { 300, 300 }, { 75, 100, 150, 100 } },
    };
    QCircularBar bar;
    for (const auto &c : cases) {
        bar.resize(c.size);
        // Showing the gauge after each resize lets the new layout apply before the geometry is
        // read.
        bar.show();
        EXPECT_EQ(indicatorOf(bar)->geometry(), c.indicator)
            << c.size.width() << "x" << c.size.height();
    }
}

struct TickCase {
    int start;
    int end;
    int steps;
    int spacing;
};

class CircularBarTicks : public ::testing::TestWithParam<TickCase>
{
protected:
    void SetUp() override { ensureApplication(); }
};

// The spacing is the arc span divided by the steps, truncated. For example, 270 / 20 = 13.5 gives
// 13, and 270 / 7 = 38.57 gives 38.
TEST_P(CircularBarTicks, TicksCutTheFullBarAtTheirSpacing)
{
    const TickCase &c = GetParam();
    QCircularBar bar;
    bar.setStartAngle(c.start);
    bar.setEndAngle(c.end);
    bar.setSteps(c.steps);
    bar.setBarSize(6);
    bar.setNumericIndicatorEnabled(false);
    bar.setThresholdEnabled(false);
    bar.setCoverGlassEnabled(false);
    bar.setLabel(QString());
    // The value 100 fills the whole arc. The indicator, threshold, glass and label are all off, so
    // only the bar and its tick cuts are drawn.
    bar.setValue(100);
    EXPECT_EQ(bar.tickSpacing(), c.spacing);

    const int side = 400;
    bar.resize(side, side);
    const QImage image = bar.grab().toImage();
    widgettest::saveScreenshot(
        image, QStringLiteral("gauge_ticks_%1_%2_%3").arg(c.start).arg(c.end).arg(c.steps));

    // Between two ticks the bar shows; on a tick the background colour cuts it.
    for (int i = 0; i < c.steps; ++i) {
        // Ticks step down from the start angle, and each check point lies half a spacing past its
        // tick. A radius of 38.5 falls inside the bar ring.
        const double tick = c.start - i * c.spacing;
        const double between = tick - c.spacing / 2.0;
        const QPoint onTick = onDial(side, 38.5, tick);
        const QPoint onBar = onDial(side, 38.5, between);
        EXPECT_TRUE(widgettest::isBlack(image.pixelColor(onTick)))
            << "tick " << i << " at " << tick;
        EXPECT_TRUE(isBarColour(image.pixelColor(onBar))) << "segment " << i << " at " << between;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CircularBarTicks,
    ::testing::Values(TickCase { 210, -30, 20, 12 }, TickCase { 225, -45, 20, 13 },
        TickCase { 225, -45, 7, 38 }, TickCase { 180, 0, 6, 30 }));

TEST_F(CircularBar, ValueBarEndsAtTheValueAngle)
{
    QCircularBar bar;
    setUpAsProgressGauge(bar);
    const int side = 400;
    bar.resize(side, side);

    struct {
        double value;
        double angle; // a(value)
    } cases[] = { { 0, 210 }, { 25, 150 }, { 50, 90 }, { 75, 30 }, { 100, -30 } };
    for (const auto &c : cases) {
        bar.setValue(c.value);
        EXPECT_DOUBLE_EQ(bar.valueAngle(c.value), c.angle);
        const QImage image = bar.grab().toImage();
        // Sample the middle of each 12-degree segment: bar colour up to the value,
        // the dark track after it.
        for (double a = 204; a > -30; a -= 12) {
            const bool filled = a > c.angle;
            EXPECT_EQ(isBarColour(image.pixelColor(onDial(side, 39.5, a))), filled)
                << "value " << c.value << " angle " << a;
        }
        // Outside the arc (the gap at the bottom) there is only the dial.
        EXPECT_FALSE(isBarColour(image.pixelColor(onDial(side, 39.5, -90)))) << c.value;
    }
}

TEST_F(CircularBar, ThresholdMarkRunsFromTheThresholdToTheEnd)
{
    QCircularBar bar;
    bar.setNumericIndicatorEnabled(false);
    bar.setThreshold(50); // a(50) = 90 on the default 225..-45 gauge
    const int side = 400;
    bar.resize(side, side);
    const QImage image = bar.grab().toImage();
    auto isRed = [](const QColor &c) { return c.red() > 150 && c.green() < 80 && c.blue() < 80; };
    // The red mark at radius 42 must appear from just below 90 down toward the end at -45, and
    // nowhere between 90 and the start.
    for (double a : { 80.0, 45.0, 0.0, -40.0 })
        EXPECT_TRUE(widgettest::pixelNear(
            image, onDial(side, 42, a).x(), onDial(side, 42, a).y(), 1, isRed))
            << a;
    for (double a : { 100.0, 150.0, 220.0 })
        EXPECT_FALSE(widgettest::pixelNear(
            image, onDial(side, 42, a).x(), onDial(side, 42, a).y(), 1, isRed))
            << a;

    bar.setThresholdEnabled(false);
    const QImage without = bar.grab().toImage();
    EXPECT_FALSE(isRed(without.pixelColor(onDial(side, 42, 45))));
}

TEST_F(CircularBar, DisabledGaugePaintsItsBarGray)
{
    QCircularBar bar;
    setUpAsProgressGauge(bar);
    bar.setValue(100);
    bar.resize(300, 300);
    bar.setEnabled(false);
    const QImage image = bar.grab().toImage();
    // 204 is the first segment of the full bar. Disabled, it must be a gray with red about equal
    // to green rather than bar green.
    const QColor c = image.pixelColor(onDial(300, 39.5, 204));
    EXPECT_FALSE(isBarColour(c));
    EXPECT_GT(c.red(), 40);
    EXPECT_NEAR(c.red(), c.green(), 12);
}

TEST_F(CircularBar, ProgressGaugeAsTheWindowShowsIt)
{
    QCircularBar bar;
    setUpAsProgressGauge(bar);
    // The setup's precision and its 240 / 20 = 12 degree spacing both take effect. The images
    // below are saved for inspection only; the second gauge uses the defaults with 88, above the
    // threshold of 80.
    EXPECT_EQ(bar.precision(), 1);
    EXPECT_EQ(bar.tickSpacing(), 12);
    bar.resize(200, 200);
    widgettest::saveScreenshot(bar.grab().toImage(), QStringLiteral("gauge_progress_20"));
    bar.setValue(65);
    widgettest::saveScreenshot(bar.grab().toImage(), QStringLiteral("gauge_progress_65"));

    QCircularBar labelled;
    labelled.resize(200, 200);
    labelled.setValue(88);
    widgettest::saveScreenshot(labelled.grab().toImage(), QStringLiteral("gauge_defaults_88"));
}

} // namespace
