/*
 * Paints the gauge in a 100-unit square window centred on the origin, so every drawing step uses
 * fixed coordinates whatever the widget size. A child QLCDNumber, placed by resizeEvent, shows the
 * number. The setters store a value and ask for a repaint; setValue also clamps, reports errors
 * and threshold alarms, and recolours the number. paintEvent draws the layers back to front, and
 * each draw method saves and restores the painter so its state does not leak into the next one.
 */
#include "station/widgets/QCircularBar.h"

#include <QEvent>
#include <QLCDNumber>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace {

const QString indicatorStyle
    = QStringLiteral("background-color: transparent; color: rgb(%1,%2,%3);");

// Arc angles for QPainter are sixteenths of a degree.
int sixteenths(double degrees)
{
    // Truncates toward zero, so 22.5 degrees gives 360.
    return int(degrees * 16.0);
}

} // namespace

QCircularBar::QCircularBar(QWidget *parent)
    : QWidget(parent)
    , m_indicator(new QLCDNumber(this))
{
    m_indicator->setObjectName(QStringLiteral("numericIndicator"));
    setPrecision(0);
    setSteps(20);
    setBarSize(5);
    setMinimumSize(80, 80);
    setStartAngle(225);
    setEndAngle(-45);
    setForeground(QColor(0, 166, 8));
    setBackground(Qt::black);
    setThresholdEnabled(false);
    setNumericIndicatorEnabled(true);
    m_indicator->setStyleSheet(
        indicatorStyle.arg(m_foreground.red()).arg(m_foreground.green()).arg(m_foreground.blue()));
    m_indicator->setSegmentStyle(QLCDNumber::Flat);
    m_automaticDigitCount = false;
    setMinValue(0.0);
    setMaxValue(100.0);
    setDigitCount(5);
    setValue(0.0);
    setLabel(QStringLiteral("Label"));
    // 80 lies inside 0..100, so this also switches the threshold on: a new gauge ends up with the
    // threshold enabled despite the earlier setThresholdEnabled(false).
    setThreshold(80.0);
    setCircularBarEnabled(true);
    setCoverGlassEnabled(true);
    setEnabled(true);
}

int QCircularBar::digitCount() const
{
    return m_indicator->digitCount();
}

double QCircularBar::valueAngle(double v) const
{
    // A linear map from the value range onto the arc. With the defaults, 225 to -45 over 0 to 100,
    // value 50 gives 225 - 2.7 * 50 = 90, the 12 o'clock position. setMaxValue only accepts a
    // maximum above the minimum.
    return m_startAngle
        + double(m_endAngle - m_startAngle) / (m_maxValue - m_minValue) * (v - m_minValue);
}

int QCircularBar::tickSpacing() const
{
    // Integer division: the default 270 degrees over 20 steps gives 13, not 13.5.
    return (m_startAngle - m_endAngle) / m_steps;
}

int QCircularBar::digitsFor(double v)
{
    // Counts the digits of the whole part. For -42.7 the whole part is -42, which gives two digits
    // plus one for the sign, so 3; 0.5 gives 1. Negating through unsigned keeps even the most
    // negative long long representable.
    const long long whole = (long long)v;
    int digits = 0;
    for (unsigned long long rest = whole < 0 ? 0ULL - (unsigned long long)whole : whole; rest > 0;
         rest /= 10)
        ++digits;
    if (whole <= 0)
        ++digits;
    return digits;
}

void QCircularBar::setValue(double v)
{
    // A disabled gauge ignores new values; changeEvent reapplies the stored value when the gauge
    // is enabled again.
    if (!isEnabled())
        return;
    const double before = m_value;
    // An out-of-range value is clamped and reported with code 8, and the number keeps showing what
    // it showed before.
    if (v > m_maxValue) {
        m_value = m_maxValue;
        emit errorSignal(8);
    } else if (v < m_minValue) {
        m_value = m_minValue;
        emit errorSignal(8);
    } else {
        m_value = v;
        if (m_automaticDigitCount)
            m_indicator->setDigitCount(digitsFor(v));
        m_indicator->display(v);
    }

    if (m_thresholdEnabled) {
        // A value equal to the threshold emits no alarm but still turns the number red, because
        // the colour test uses >= on the unclamped input. With threshold 80, a value of 80 gives
        // red without a signal, while 120 clamps to 100, alarms true and is red.
        if (m_threshold < m_value)
            emit thresholdAlarm(true);
        else if (m_threshold > m_value)
            emit thresholdAlarm(false);
        setIndicatorColour(v >= m_threshold ? QColor(200, 0, 0) : m_foreground);
    } else {
        setIndicatorColour(m_foreground);
    }
    // The workflow sets the value with every scanner frame: only a new value
    // is worth a repaint.
    if (m_value != before)
        update();
}

void QCircularBar::setMinValue(double v)
{
    m_minValue = v;
    update();
}

void QCircularBar::setMaxValue(double v)
{
    // A maximum not above the minimum is refused with code 1, and the old maximum stays.
    if (v > m_minValue) {
        m_maxValue = v;
        update();
    } else {
        emit errorSignal(1);
    }
}

void QCircularBar::setThreshold(double v)
{
    // Only values strictly inside the range are taken, and taking one switches the threshold mark
    // and alarm on; anything else is reported with code 3.
    if (v > m_minValue && v < m_maxValue) {
        m_threshold = v;
        setThresholdEnabled(true);
        update();
    } else {
        emit errorSignal(3);
    }
}

void QCircularBar::setPrecision(int precision)
{
    m_precision = precision;
    update();
}

void QCircularBar::setLabel(const QString &text)
{
    m_label = text;
    update();
}

void QCircularBar::setSteps(int steps)
{
    if (steps > 1) {
        m_steps = steps;
        update();
    }
}

void QCircularBar::setStartAngle(int degrees)
{
    m_startAngle = degrees;
    update();
}

void QCircularBar::setEndAngle(int degrees)
{
    m_endAngle = degrees;
    update();
}

void QCircularBar::setForeground(const QColor &colour)
{
    m_foreground = colour;
    setIndicatorColour(colour);
    update();
}

void QCircularBar::setBackground(const QColor &colour)
{
    m_background = colour;
    update();
}

void QCircularBar::setThresholdEnabled(bool enabled)
{
    m_thresholdEnabled = enabled;
    update();
}

void QCircularBar::setNumericIndicatorEnabled(bool enabled)
{
    m_numericIndicatorEnabled = enabled;
    m_indicator->setVisible(enabled);
    update();
}

void QCircularBar::setCircularBarEnabled(bool enabled)
{
    m_circularBarEnabled = enabled;
    update();
}

void QCircularBar::setCoverGlassEnabled(bool enabled)
{
    m_coverGlassEnabled = enabled;
    update();
}

void QCircularBar::setDigitCount(int n_digits)
{
    // Zero or less switches to the automatic count without touching the present count; the next
    // in-range setValue then sets the count from digitsFor.
    if (n_digits <= 0) {
        m_automaticDigitCount = true;
        return;
    }
    // A fixed count replaces the automatic one; otherwise the next value would
    // silently undo it.
    m_automaticDigitCount = false;
    m_indicator->setDigitCount(n_digits);
}

void QCircularBar::setBarSize(int barSize)
{
    m_barSize = barSize;
    update();
}

void QCircularBar::setIndicatorColour(const QColor &colour)
{
    const QString style = indicatorStyle.arg(colour.red()).arg(colour.green()).arg(colour.blue());
    // A new style sheet restyles and repaints the indicator even when it is the same.
    if (m_indicator->styleSheet() != style)
        m_indicator->setStyleSheet(style);
}

void QCircularBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // setValue returns early while the gauge is disabled, so it is rerun here to give the
        // number its normal or threshold colour back.
        if (isEnabled()) {
            setValue(m_value);
            update(); // the bar and label leave their gray
        } else {
            m_indicator->setStyleSheet(
                QStringLiteral("background-color: transparent; color: rgb(200,200,200);"));
            update();
        }
    }
    QWidget::changeEvent(event);
}

void QCircularBar::resizeEvent(QResizeEvent *event)
{
    const int w = width();
    const int h = height();
    // Centres the number over half the width and a third of the height: a 200 by 120 gauge gets a
    // 100 by 40 display at (50, 40).
    m_indicator->move(w / 2 - w / 4, h / 2 - h / 6);
    m_indicator->resize(w / 2, h / 3);
    QWidget::resizeEvent(event);
}

QColor QCircularBar::enabledOrGray(const QColor &colour) const
{
    return isEnabled() ? colour : QColor(Qt::gray);
}

void QCircularBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height());
    // The largest centred square maps onto the window -50..50, so the dial of radius 45 fills 90 %
    // of the shorter side.
    painter.setViewport((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setWindow(-50, -50, 100, 100);

    drawDial(painter);
    drawBarTrack(painter);
    if (m_circularBarEnabled)
        drawValueBar(painter);
    // Ticks come after the value bar so they cut it into segments; the threshold mark comes last
    // so nothing covers it.
    drawTicks(painter);
    if (m_coverGlassEnabled)
        drawCoverGlass(painter);
    drawLabel(painter);
    drawRim(painter);
    if (m_thresholdEnabled)
        drawThresholdMark(painter);
}

void QCircularBar::drawDial(QPainter &painter) const
{
    painter.save();
    painter.setBrush(m_background);
    painter.drawEllipse(QRectF(-45, -45, 90, 90));
    painter.restore();
}

void QCircularBar::drawBarTrack(QPainter &painter) const
{
    QRadialGradient gradient(0, 0, 49);
    gradient.setColorAt(0.7, Qt::darkGray);
    gradient.setColorAt(0.9, Qt::black);
    painter.save();
    painter.setPen(QPen(QBrush(gradient), m_barSize, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawArc(
        QRectF(-40, -40, 80, 80), sixteenths(m_startAngle), sixteenths(m_endAngle - m_startAngle));
    painter.restore();
}

void QCircularBar::drawValueBar(QPainter &painter) const
{
    QRadialGradient gradient(0, 0, 49);
    gradient.setColorAt(0.7, enabledOrGray(m_foreground));
    gradient.setColorAt(0.9, Qt::black);
    painter.save();
    painter.setPen(QPen(QBrush(gradient), m_barSize, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawArc(QRectF(-40, -40, 80, 80), sixteenths(m_startAngle),
        sixteenths(valueAngle(m_value) - m_startAngle));
    painter.restore();
}

void QCircularBar::drawTicks(QPainter &painter) const
{
    painter.save();
    // Ticks and the inner arc use the dial colour, so the ticks, which reach radius 40, cut gaps
    // into the bar drawn before them.
    painter.setPen(QPen(m_background, 1));
    painter.save();
    // QPainter::rotate turns clockwise on screen while arc angles run counter-clockwise, so
    // rotating by minus the start angle puts the first tick at the start. Each further rotate
    // steps one spacing clockwise, giving m_steps + 1 ticks in all.
    painter.rotate(-m_startAngle);
    const int spacing = tickSpacing();
    for (int i = 0; i <= m_steps; ++i) {
        painter.drawLine(QPointF(30, 0), QPointF(40, 0));
        painter.rotate(spacing);
    }
    painter.restore();
    painter.drawArc(
        QRectF(-28, -28, 56, 56), sixteenths(m_startAngle), sixteenths(m_endAngle - m_startAngle));
    painter.restore();
}

void QCircularBar::drawCoverGlass(QPainter &painter) const
{
    QLinearGradient gradient(-15, -45, 90, 75);
    gradient.setColorAt(0.0, QColor(255, 255, 255, 30));
    gradient.setColorAt(0.3, QColor(120, 120, 120, 20));
    painter.save();
    painter.setPen(Qt::transparent);
    painter.setBrush(gradient);
    painter.drawEllipse(QRectF(-45, -45, 90, 90));
    painter.restore();
}

void QCircularBar::drawLabel(QPainter &painter) const
{
    painter.save();
    // The label scales with the gauge: its size is given in the 100-unit window.
    QFont labelFont = font();
    // With the window 100 units wide, 8 units become 16 device pixels on a 200-pixel gauge.
    labelFont.setPixelSize(8);
    painter.setFont(labelFont);
    painter.setPen(enabledOrGray(m_foreground));
    painter.drawText(QRectF(-15, 20, 30, 20), Qt::AlignCenter, m_label);
    painter.restore();
}

void QCircularBar::drawRim(QPainter &painter) const
{
    QLinearGradient gradient(-47, -47, 94, 94);
    gradient.setColorAt(0.0, Qt::white);
    gradient.setColorAt(0.3, QColor(60, 60, 60, 250));
    painter.save();
    painter.setPen(QPen(QBrush(gradient), 5));
    painter.drawArc(QRectF(-47, -47, 94, 94), sixteenths(30), sixteenths(390));
    painter.restore();
}

void QCircularBar::drawThresholdMark(QPainter &painter) const
{
    // The threshold angle is truncated to whole degrees, and the mark runs from it to the end
    // angle. A threshold of 80 in 0..100 gives 225 - 216 = 9 degrees and a span of -54.
    const int from = int(valueAngle(m_threshold));
    painter.save();
    painter.setPen(QPen(enabledOrGray(Qt::red), 2));
    painter.drawArc(QRectF(-42, -42, 84, 84), sixteenths(from), sixteenths(m_endAngle - from));
    painter.restore();
}
