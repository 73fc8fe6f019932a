/*
 * Connects the two cameras and takes their pictures away from the window's thread. Each camera has
 * a one-thread pool, so its calls run in order, and each outcome comes back through a queued call
 * on the application object, guarded by a QPointer so that nothing reaches a destroyed object.
 * Capture requests are numbered per camera: the shared atomic lets a queued worker skip a
 * superseded request, and m_inFlight lets the handler drop the file of any but the newest. An
 * event filter on the views and on the labels covering them switches the live display on or off
 * with their visibility.
 */
#include "station/StationCameras.h"

#include "acquisition/camera/TmControlClient.h"
#include "foundation/LoggingCategories.h"
#include "foundation/UserSettings.h"
#include "station/CameraView.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <cstring>

namespace {

// Copies text into a record field; false (field left empty) when it does not
// fit with its terminator.
bool fill(char *field, size_t size, const QString &text)
{
    // The size check leaves room for the terminator: a field of size 8 takes at most 7 bytes, and
    // an 8-byte text is refused.
    const QByteArray bytes = text.toLocal8Bit();
    if (size_t(bytes.size()) >= size)
        return false;
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
    field[bytes.size()] = '\0';
    return true;
}

// A null placeholder gives a null view; later code then skips the live display and visibility
// tracking for that camera.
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

// Blank addresses count as unset because of the trim; the snapshot address is not trimmed.
bool StationCameras::addressesWithoutSnapshotUrl()
{
    if (!UserSettings::optionText("V1.0/CameraSnapshotUrl").isEmpty())
        return false;
    return !UserSettings::optionText("V1.0/FrontCameraIP").trimmed().isEmpty()
        || !UserSettings::optionText("V1.0/RearCameraIP").trimmed().isEmpty();
}

// Camera 1 and 2 map to index 0 and 1. Each counter starts at 0, so the first picture of a camera
// gets ticket 1.
StationCameras::StationCameras(QWidget *frontView, QWidget *rearView, QObject *parent)
    : QObject(parent)
    , m_views { viewIn(frontView), viewIn(rearView) }
{
    for (size_t i = 0; i < 2; ++i) {
        m_workers[i] = std::make_unique<QThreadPool>();
        m_workers[i]->setMaxThreadCount(1);
        m_latest[i] = std::make_shared<std::atomic<int>>(0);
        CameraView *view = m_views[i];
        if (!view)
            continue;
        view->installEventFilter(this);
        const int camera = int(i) + 1;
        connect(view, &CameraView::lost, this, [this, camera] { emit cameraLost(camera); });
        connect(view, &CameraView::back, this, [this, camera] { emit cameraBack(camera); });
    }
}

StationCameras::~StationCameras()
{
    // Ends the waits of the workers, which then finish at once.
    for (int handle : m_handles) {
        if (handle)
            TMCC_Done(handle);
    }
    // Callbacks posted by finished tasks run later on the application's thread, when the QPointer
    // is already null.
    for (auto &worker : m_workers)
        worker->waitForDone();
}

// The camera must be 1 or 2. The handle is stored even when it is 0, so handle() and the other
// methods see a failed init as no camera.
bool StationCameras::connectCamera(int camera)
{
    const size_t i = size_t(camera - 1);
    const int handle = TMCC_Init(5);
    m_handles[i] = handle;
    if (!handle)
        return false;
    if (camera == 1) {
        TMCC_SetAutoReConnect(handle, 1);
        TMCC_SetDisplayShow(handle, 1);
        TMCC_SetStreamBufferTime(handle, 0);
    }
    // Shared with the worker, since the record must outlive this call.
    auto info = std::make_shared<TmConnectInfo>();
    info->port = 6002;
    const QString address
        = UserSettings::optionText(camera == 1 ? "V1.0/FrontCameraIP" : "V1.0/RearCameraIP");
    // If any field is too long, no connection is tried: the worker reports TMCC_ERR_PARAMETER and
    // connectionChecked says false. The method still returns true.
    bool fits = fill(info->address, sizeof info->address, address);
    if (!fits)
        qCWarning(lcStation) << "camera" << camera << "address longer than 63 characters";
    if (!fill(info->user, sizeof info->user, UserSettings::optionText("V1.0/CameraUser"))) {
        qCWarning(lcStation) << "camera user name longer than 31 characters";
        fits = false;
    }
    if (!fill(info->password, sizeof info->password,
            UserSettings::optionText("V1.0/CameraPassword"))) {
        qCWarning(lcStation) << "camera password longer than 31 characters";
        fits = false;
    }
    // The view, or null without a placeholder, is the layer's drawing target.
    QObject *display = m_views[i];
    const QPointer<StationCameras> self(this);
    m_workers[i]->start([self, camera, handle, info, fits, display] {
        const int result
            = fits ? TMCC_ConnectStream(handle, info.get(), display) : TMCC_ERR_PARAMETER;
        // The record held the password: it does not stay in memory.
        std::memset(info->password, 0, sizeof info->password);
        QMetaObject::invokeMethod(
            qApp,
            [self, camera, result] {
                if (self)
                    self->connected(camera, result == TMCC_ERR_SUCCESS);
            },
            Qt::QueuedConnection);
    });
    return true;
}

// Sets the live display from the current visibility, which also overrides the display switched on
// for camera 1 in connectCamera.
void StationCameras::connected(int camera, bool ok)
{
    followVisibility(camera);
    emit connectionChecked(camera, ok);
}

int StationCameras::capturePicture(int camera, const QString &path, QLabel *label)
{
    // Both handles are required, even for a picture from one camera.
    if (!m_handles[0] || !m_handles[1])
        return 0;
    const size_t i = size_t(camera - 1);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // An older picture under the name must not pass for this one.
    QFile::remove(path);
    // For example, latest 3 gives ticket 4. A worker still queued with ticket 3 then sees 4 and
    // takes no picture. Path and label are replaced by the newest request's.
    const int ticket = m_latest[i]->load() + 1;
    m_latest[i]->store(ticket);
    m_inFlight[i] = ticket;
    m_paths[i] = path;
    m_labels[i] = label;
    // Written beside the file, and put in its place once it is the newest.
    const QString part = path + QStringLiteral(".%1.part").arg(ticket);
    const int handle = m_handles[i];
    const std::shared_ptr<std::atomic<int>> latest = m_latest[i];
    const QPointer<StationCameras> self(this);
    m_workers[i]->start([self, camera, ticket, handle, latest, part] {
        // A newer request came before this one was taken: only that one is.
        const bool ok = latest->load() == ticket
            && TMCC_CapturePictureToFile(handle, part.toLocal8Bit().constData(), "JPEG")
                == TMCC_ERR_SUCCESS;
        // If the object is gone, only the part file is removed, so no stray file stays.
        QMetaObject::invokeMethod(
            qApp,
            [self, camera, ticket, part, ok] {
                if (self)
                    self->captured(camera, ticket, part, ok);
                else
                    QFile::remove(part);
            },
            Qt::QueuedConnection);
    });
    return ticket;
}

// Only the newest ticket is handled. An older one loses its part file and sends no pictureTaken.
void StationCameras::captured(int camera, int ticket, const QString &part, bool ok)
{
    const size_t i = size_t(camera - 1);
    if (ticket != m_inFlight[i]) {
        QFile::remove(part);
        return;
    }
    m_inFlight[i] = 0;
    const QString &path = m_paths[i];
    bool taken = false;
    if (ok) {
        // The old file goes first, since the rename fails while the target exists.
        QFile::remove(path);
        taken = QFile::rename(part, path);
        if (!taken)
            qCWarning(lcStation) << "cannot put the camera picture in place as" << path;
    }
    // After a successful rename this finds nothing; otherwise it clears a failed or unused part
    // file.
    QFile::remove(part);
    if (QLabel *label = m_labels[i]) {
        // A failed capture or a failed rename both give a null image and so the missing-picture
        // text.
        const QImage image = taken ? QImage(path) : QImage();
        // The label covers the live view beneath it.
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
            // The picture is stretched to the label's current size, ignoring its aspect ratio.
            label->setPixmap(QPixmap::fromImage(image.scaled(
                label->width(), label->height(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
        }
        label->show();
    }
    emit pictureTaken(camera, ticket, taken);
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
    // Events pass on unchanged: the filter only watches.
    return QObject::eventFilter(watched, event);
}

void StationCameras::followVisibility(int camera)
{
    const size_t i = size_t(camera - 1);
    if (!m_handles[i] || !m_views[i])
        return;
    const QWidget *view = m_views[i];
    // For example, a picture label shown over the view turns the display off, and hiding the label
    // turns it back on through the filter.
    const bool seen = view->isVisible() && !view->window()->isMinimized()
        && !(m_covers[i] && m_covers[i]->isVisible());
    TMCC_SetDisplayShow(m_handles[i], seen ? 1 : 0);
}
