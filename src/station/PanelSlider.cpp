/*
 * Animates each widget's geometry with its own property animation, made on first use and kept in a
 * hash keyed by the widget. slide restarts that animation from the widget's current geometry and
 * records whether the widget hides on arrival. isRunning scans every stored animation.
 */
#include "station/PanelSlider.h"

#include <QAbstractAnimation>
#include <QPropertyAnimation>
#include <QWidget>

PanelSlider::PanelSlider(int durationMs, QObject *parent)
    : QObject(parent)
    , duration(durationMs)
{ }

QPropertyAnimation *PanelSlider::animationOf(QWidget *widget)
{
    // The reference into the hash lets a new animation be stored in place. The QPointer turns null
    // once the animation is destroyed with its parent widget, so a fresh one is made.
    QPointer<QPropertyAnimation> &animation = animations[widget];
    if (!animation) {
        animation = new QPropertyAnimation(widget, "geometry", widget);
        animation->setDuration(duration);
        animation->setEasingCurve(QEasingCurve::InOutSine);
        connect(animation, &QPropertyAnimation::finished, widget, [this, widget] {
            // The flag is read when the animation ends, so the latest slide's choice decides.
            if (hideAtEnd.value(widget))
                widget->hide();
        });
    }
    return animation;
}

void PanelSlider::slide(QWidget *widget, const QRect &to, bool hideWhenDone)
{
    if (!widget)
        return;
    QPropertyAnimation *animation = animationOf(widget);
    animation->stop();
    hideAtEnd[widget] = hideWhenDone;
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
