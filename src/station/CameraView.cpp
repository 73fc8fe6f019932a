/*
 * Shows each decodable JPEG scaled to the label's size with the aspect ratio ignored, and a lost
 * text otherwise. m_lost makes lost() and back() fire once per transition. Undecodable data is
 * dropped without counting a frame or changing state.
 */
#include "station/CameraView.h"

#include <QImage>
#include <QPixmap>

CameraView::CameraView(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("background-color: #101820; color: #8090a0;"));
    setText(QStringLiteral("无视频"));
}

void CameraView::showFrame(const QByteArray &jpeg)
{
    const QImage image = QImage::fromData(jpeg, "JPEG");
    if (image.isNull())
        return;
    setPixmap(
        QPixmap::fromImage(image.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    ++m_frames;
    if (m_lost) {
        m_lost = false;
        emit back();
    }
}

void CameraView::showLost()
{
    clear();
    setText(QStringLiteral("相机连接中断"));
    if (!m_lost) {
        m_lost = true;
        emit lost();
    }
}
