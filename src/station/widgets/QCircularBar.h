#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLCDNumber;

// A circular bar gauge: a dark dial with a segmented arc from the start angle
// towards the end angle, filled up to the current value, an optional threshold
// mark, a label and a seven-segment number in the middle.
//
// Angles are degrees, counter-clockwise from the 3 o'clock direction. Inputs out
// of range are refused or clamped and reported through errorSignal():
// 1 maximum not above the minimum, 3 threshold not strictly inside the range,
// 8 value outside the range (clamped).
class QCircularBar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue)
    Q_PROPERTY(double minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(double maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(double threshold READ threshold WRITE setThreshold)
    Q_PROPERTY(int precision READ precision WRITE setPrecision)
    Q_PROPERTY(QString label READ label WRITE setLabel)
    Q_PROPERTY(int steps READ steps WRITE setSteps)
    Q_PROPERTY(int startAngle READ startAngle WRITE setStartAngle)
    Q_PROPERTY(int endAngle READ endAngle WRITE setEndAngle)
    Q_PROPERTY(QColor foreground READ foreground WRITE setForeground)
    Q_PROPERTY(QColor background READ background WRITE setBackground)
    Q_PROPERTY(bool enableThreshold READ enableThreshold WRITE setThresholdEnabled)
    Q_PROPERTY(
        bool enableNumericIndicator READ enableNumericIndicator WRITE setNumericIndicatorEnabled)
    Q_PROPERTY(bool circularBarEnabled READ circularBarEnabled WRITE setCircularBarEnabled)
    Q_PROPERTY(bool coverGlassEnabled READ coverGlassEnabled WRITE setCoverGlassEnabled)
    Q_PROPERTY(int digitCount READ digitCount WRITE setDigitCount)
    Q_PROPERTY(int barSize READ barSize WRITE setBarSize)

public:
    explicit QCircularBar(QWidget *parent = nullptr);

    double value() const { return m_value; }
    double minValue() const { return m_minValue; }
    double maxValue() const { return m_maxValue; }
    double threshold() const { return m_threshold; }
    int precision() const { return m_precision; }
    QString label() const { return m_label; }
    int steps() const { return m_steps; }
    int startAngle() const { return m_startAngle; }
    int endAngle() const { return m_endAngle; }
    QColor foreground() const { return m_foreground; }
    QColor background() const { return m_background; }
    bool enableThreshold() const { return m_thresholdEnabled; }
    bool enableNumericIndicator() const { return m_numericIndicatorEnabled; }
    bool circularBarEnabled() const { return m_circularBarEnabled; }
    bool coverGlassEnabled() const { return m_coverGlassEnabled; }
    int digitCount() const;
    int barSize() const { return m_barSize; }
    bool automaticDigitCount() const { return m_automaticDigitCount; }

    // Angle in degrees at which value v lies on the arc.
    double valueAngle(double v) const;
    // Angle between two neighbouring ticks, degrees clockwise (whole degrees).
    int tickSpacing() const;
    // Digits the automatic digit count gives value v.
    static int digitsFor(double v);

public slots:
    void setValue(double v);
    void setValue(int v) { setValue(double(v)); }
    void setMinValue(double v);
    void setMinValue(int v) { setMinValue(double(v)); }
    void setMaxValue(double v);
    void setMaxValue(int v) { setMaxValue(double(v)); }
    void setThreshold(double v);
    void setThreshold(int v) { setThreshold(double(v)); }
    void setPrecision(int precision);
    void setLabel(const QString &text);
    void setSteps(int steps);
    void setStartAngle(int degrees);
    void setEndAngle(int degrees);
    void setForeground(const QColor &colour);
    void setBackground(const QColor &colour);
    void setThresholdEnabled(bool enabled);
    void setNumericIndicatorEnabled(bool enabled);
    void setCircularBarEnabled(bool enabled);
    void setCoverGlassEnabled(bool enabled);
    void setDigitCount(int n_digits);
    void setBarSize(int barSize);

signals:
    void errorSignal(int code);
    void thresholdAlarm(bool above);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setIndicatorColour(const QColor &colour);
    void drawDial(class QPainter &painter) const;
    void drawBarTrack(QPainter &painter) const;
    void drawValueBar(QPainter &painter) const;
    void drawTicks(QPainter &painter) const;
    void drawCoverGlass(QPainter &painter) const;
    void drawLabel(QPainter &painter) const;
    void drawRim(QPainter &painter) const;
    void drawThresholdMark(QPainter &painter) const;
    QColor enabledOrGray(const QColor &colour) const;

    double m_value = 0.0;
    double m_minValue = 0.0;
    double m_maxValue = 100.0;
    double m_threshold = 80.0;
    int m_precision = 0;
    QString m_label;
    int m_steps = 20;
    int m_startAngle = 225;
    int m_endAngle = -45;
    QColor m_foreground;
    QColor m_background;
    bool m_thresholdEnabled = false;
    bool m_numericIndicatorEnabled = true;
    bool m_circularBarEnabled = true;
    bool m_coverGlassEnabled = true;
    int m_barSize = 5;
    bool m_automaticDigitCount = false;
    QLCDNumber *m_indicator = nullptr;
};
