#pragma once

#include <QLabel>

// The live picture of one network camera: each JPEG the camera layer hands
// over replaces the shown picture, scaled to the view.
class CameraView : public QLabel
{
    Q_OBJECT
public:
    explicit CameraView(QWidget *parent = nullptr);

    int framesShown() const { return m_frames; }

public slots:
    void showFrame(const QByteArray &jpeg);

private:
    int m_frames = 0;
};
