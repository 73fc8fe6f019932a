#pragma once

#include <QEasingCurve>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>

class QPropertyAnimation;
class QWidget;

// Slides widgets of the window to a new geometry: 300 ms, in-out sine, from
// wherever the widget is now. Each widget has its own animation, so closing
// several panels at once moves all of them, and a second command given while a
// widget still moves starts again from its intermediate geometry.
class PanelSlider : public QObject
{
    Q_OBJECT

public:
    explicit PanelSlider(int durationMs, QObject *parent = nullptr);

    // hideWhenDone: the widget is hidden once it arrives (a closed panel is
    // out of sight and out of the focus chain); a later slide cancels that.
    void slide(QWidget *widget, const QRect &to, bool hideWhenDone = false);
    // True while any widget still moves.
    bool isRunning() const;

private:
    QPropertyAnimation *animationOf(QWidget *widget);

    int duration;
    QHash<QWidget *, QPointer<QPropertyAnimation>> animations;
    QHash<QWidget *, bool> hideAtEnd;
};
