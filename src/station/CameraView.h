#pragma once

#include <QLabel>

// The live picture of one network camera: each JPEG the camera layer hands
// over replaces the shown picture, scaled to the view. A camera that gives no
// picture is said so over the view ("相机连接中断") instead of a frozen one.
class CameraView : public QLabel
{
    Q_OBJECT
public:
    explicit CameraView(QWidget *parent = nullptr);

    int framesShown() const { return m_frames; }
    bool isLost() const { return m_lost; }

public slots:
    void showFrame(const QByteArray &jpeg);
    void showLost();

signals:
    // The camera gives no picture; and it gives one again.
    void lost();
    void back();

private:
    int m_frames = 0;
    bool m_lost = false;
};
