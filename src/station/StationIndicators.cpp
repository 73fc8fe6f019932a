/*
 * Drives the window's indicators through the generated ui. Each lamp remembers its colour in the
 * dynamic property "lampColour", so setting the same colour again is skipped. Blinking flips one
 * phase flag per lamp. The gauge value is kept in m_gaugeValue for gaugeValue().
 */
#include "station/StationIndicators.h"

#include "engine/DeviceSupervisor.h"
#include "ui_NoFramMain.h"

#include <QIcon>
#include <QToolButton>
#include <QVariant>

StationIndicators::StationIndicators(Ui::NoFramMain *ui)
    : ui(ui)
{ }

void StationIndicators::setUpGauge()
{
    QCircularBar *gauge = ui->RoundBar6;
    // The bar sweeps clockwise from 210 to -30 degrees over 0 to 100 and starts at 20.
    gauge->setStartAngle(210);
    gauge->setEndAngle(-30);
    gauge->setBarSize(6);
    gauge->setMinValue(0);
    gauge->setMaxValue(100);
    setGauge(20);
    gauge->setPrecision(1);
    gauge->setSteps(20);
    gauge->setForeground(QColor(0, 240, 0));
    gauge->setThresholdEnabled(false);
    gauge->setLabel(QString());
    gauge->setCircularBarEnabled(true);
    gauge->setNumericIndicatorEnabled(false);
    gauge->setCoverGlassEnabled(true);
}

void StationIndicators::setGauge(int value)
{
    m_gaugeValue = value;
    // The gauge takes its value through the property system, by name.
    ui->RoundBar6->setProperty("value", value);
}

void StationIndicators::setLamp(QToolButton *lamp, int colour)
{
    // The scanners report "waiting" with every frame: a lamp that already
    // shows the colour is left alone, so an idle lane repaints nothing.
    const QVariant shown = lamp->property("lampColour");
    if (shown.isValid() && shown.toInt() == colour)
        return;
    // The icons are built once, on the first call, and indexed by colour, so colour must be 0 to 3
    // in the order of Colour and LampPictures.
    static const QIcon icons[] = { QIcon(QString::fromLatin1(LampPictures[Red])),
        QIcon(QString::fromLatin1(LampPictures[Green])),
        QIcon(QString::fromLatin1(LampPictures[Blue])),
        QIcon(QString::fromLatin1(LampPictures[Purple])) };
    lamp->setIcon(icons[colour]);
    lamp->setProperty("lampColour", colour);
}

void StationIndicators::setAllLamps(int colour)
{
    for (QToolButton *lamp : { ui->tb_LeftScaner, ui->tb_FrontScaner, ui->tb_RightScaner })
        setLamp(lamp, colour);
}

void StationIndicators::toggleLamp(QToolButton *lamp)
{
    // Any lamp other than the front or left one uses the right phase. The first toggle sets the
    // phase and shows Blue.
    bool &phase = lamp == ui->tb_FrontScaner ? m_frontPhase
        : lamp == ui->tb_LeftScaner          ? m_leftPhase
                                             : m_rightPhase;
    phase = !phase;
    setLamp(lamp, phase ? Blue : Purple);
}

QToolButton *StationIndicators::deviceLamp(int device) const
{
    switch (device) {
    case DeviceSupervisor::LeftScanner:
        return ui->tb_LeftScaner;
    case DeviceSupervisor::RightScanner:
        return ui->tb_RightScaner;
    case DeviceSupervisor::FrontScanner:
    // The distance sensor shares the front scanner's lamp. Callers must check the null returned
    // for any other device.
    case DeviceSupervisor::DistanceSensor:
        return ui->tb_FrontScaner;
    default:
        return nullptr;
    }
}

void StationIndicators::setBackgroundIcon(bool ready)
{
    // Green when ready, black otherwise.
    ui->tb_BuildBackground->setIcon(
        QIcon(ready ? QStringLiteral(":/Corvanta/Resources/Profile_Green.png")
                    : QStringLiteral(":/Corvanta/Resources/Profile_black.png")));
}
