#include "station/PanelSlider.h"

#include <QAbstractAnimation>
#include <QPropertyAnimation>
#include <QWidget>

PanelSlider::PanelSlider(int durationMs, QObject *parent)
    : QObject(parent)
    , duration(durationMs)
{ }

void PanelSlider::slide(QWidget *widget, const QRect &to)
{
    if (!widget)
        return;
    QPointer<QPropertyAnimation> &animation = animations[widget];
    if (!animation) {
        animation = new QPropertyAnimation(widget, "geometry", widget);
        animation->setDuration(duration);
        animation->setEasingCurve(QEasingCurve::InOutSine);
    }
    animation->stop();
    animation->setStartValue(widget->geometry());
    animation->setEndValue(to);
    animation->start();
}

bool PanelSlider::isRunning() const
{
    for (const auto &animation : animations) {
        if (animation && animation->state() == QAbstractAnimation::Running)
            return true;
    }
    return false;
}
