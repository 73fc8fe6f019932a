#include "station/StationCameras.h"

#include "acquisition/camera/TmControlClient.h"
#include "foundation/LoggingCategories.h"
#include "foundation/UserSettings.h"
#include "station/CameraView.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <cstring>

namespace {

// Copies text into a record field; false (field left empty) when it does not
// fit with its terminator.
bool fill(char *field, size_t size, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    if (size_t(bytes.size()) >= size)
        return false;
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
    field[bytes.size()] = '\0';
    return true;
}

CameraView *viewIn(QWidget *placeholder)
{
    if (!placeholder)
        return nullptr;
    auto *view = new CameraView(placeholder);
    view->setGeometry(placeholder->rect());
    view->show();
    return view;
}

} // namespace

bool StationCameras::addressesWithoutSnapshotUrl()
{
    if (!UserSettings::optionText("V1.0/CameraSnapshotUrl").isEmpty())
        return false;
    return !UserSettings::optionText("V1.0/FrontCameraIP").trimmed().isEmpty()
        || !UserSettings::optionText("V1.0/RearCameraIP").trimmed().isEmpty();
}

StationCameras::StationCameras(QWidget *frontView, QWidget *rearView, QObject *parent)
    : QObject(parent)
    , m_views { viewIn(frontView), viewIn(rearView) }
{
    for (CameraView *view : m_views) {
        if (view)
            view->installEventFilter(this);
    }
}

StationCameras::~StationCameras()
{
    for (int handle : m_handles) {
        if (handle)
            TMCC_Done(handle);
    }
}

StationCameras::Connection StationCameras::connectCamera(int camera)
{
    const size_t i = size_t(camera - 1);
    const int handle = TMCC_Init(5);
    m_handles[i] = handle;
    if (!handle)
        return NotInitialised;
    if (camera == 1) {
        TMCC_SetAutoReConnect(handle, 1);
        TMCC_SetDisplayShow(handle, 1);
        TMCC_SetStreamBufferTime(handle, 0);
    }
    TmConnectInfo info;
    info.port = 6002;
    const QString address
        = UserSettings::optionText(camera == 1 ? "V1.0/FrontCameraIP" : "V1.0/RearCameraIP");
    bool fits = fill(info.address, sizeof info.address, address);
    if (!fits)
        qCWarning(lcStation) << "camera" << camera << "address longer than 63 characters";
    if (!fill(info.user, sizeof info.user, UserSettings::optionText("V1.0/CameraUser"))) {
        qCWarning(lcStation) << "camera user name longer than 31 characters";
        fits = false;
    }
    if (!fill(
            info.password, sizeof info.password, UserSettings::optionText("V1.0/CameraPassword"))) {
        qCWarning(lcStation) << "camera password longer than 31 characters";
        fits = false;
    }
    const int result = fits ? TMCC_ConnectStream(handle, &info, m_views[i]) : TMCC_ERR_PARAMETER;
    // The record held the password: it does not stay in memory.
    std::memset(info.password, 0, sizeof info.password);
    followVisibility(camera);
    return result == TMCC_ERR_SUCCESS ? Connected : Failed;
}

void StationCameras::capturePicture(int camera, const QString &path, QLabel *label)
{
    if (!m_handles[0] || !m_handles[1])
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    TMCC_CapturePictureToFile(
        m_handles[size_t(camera - 1)], path.toLocal8Bit().constData(), "JPEG");
    const QImage image(path);
    if (!label)
        return;
    // The label covers the live view beneath it.
    const size_t i = size_t(camera - 1);
    if (m_covers[i] != label) {
        m_covers[i] = label;
        label->installEventFilter(this);
    }
    label->setAutoFillBackground(true);
    label->setAlignment(Qt::AlignCenter);
    if (image.isNull()) {
        label->clear();
        label->setText(QStringLiteral("图片不存在"));
    } else {
        label->setPixmap(QPixmap::fromImage(image.scaled(
            label->width(), label->height(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    }
    label->show();
}

bool StationCameras::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        for (int camera = 1; camera <= 2; ++camera) {
            const size_t i = size_t(camera - 1);
            // Judged once the event is done: a widget being hidden may still
            // count as visible while its hide event is delivered.
            if (watched == m_views[i] || watched == m_covers[i])
                QTimer::singleShot(0, this, [this, camera] { followVisibility(camera); });
        }
    }
    return QObject::eventFilter(watched, event);
}

void StationCameras::followVisibility(int camera)
{
    const size_t i = size_t(camera - 1);
    if (!m_handles[i] || !m_views[i])
        return;
    const QWidget *view = m_views[i];
    const bool seen = view->isVisible() && !view->window()->isMinimized()
        && !(m_covers[i] && m_covers[i]->isVisible());
    TMCC_SetDisplayShow(m_handles[i], seen ? 1 : 0);
}
