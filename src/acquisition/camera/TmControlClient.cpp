/*
 * Offers a handle-based camera API (the TMCC_* calls) over SnapshotCamera. TMCC_Init creates a
 * camera on a thread of its own and registers it under a new handle. Every other call looks the
 * handle up in a mutex-guarded registry and gets a shared pointer, so a camera stays alive while a
 * call uses it, even if TMCC_Done removes it meanwhile. TMCC_ConnectStream builds the settings
 * from user settings and the connect record, checks the camera with one fetch and may link a
 * display to the live view; captures rely on those settings.
 */
#include "acquisition/camera/TmControlClient.h"

#include "acquisition/camera/SnapshotCamera.h"
#include "foundation/LoggingCategories.h"
#include "foundation/UserSettings.h"

#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QThread>

#include <cstring>
#include <map>
#include <memory>

namespace {

// Per-handle state. The flags are plain fields written by the TMCC_* calls.
struct Camera {
    QThread thread;
    SnapshotCamera *camera = nullptr;
    bool autoReconnect = true;
    bool display = true;
    int bufferTime = 0;
    bool connected = false;
    bool liveLinked = false; // a display takes the live pictures

    // The camera object is deleted on its own thread as the thread finishes.
    ~Camera()
    {
        // wait() blocks whoever drops the last reference until the camera's thread has stopped.
        thread.quit();
        thread.wait();
    }
};

// Guards both the registry map and lastHandle.
QMutex registryLock;
std::map<int, std::shared_ptr<Camera>> &registry()
{
    static std::map<int, std::shared_ptr<Camera>> cameras;
    return cameras;
}
// Handles start at 1 and only count up, so 0 stays free for TMCC_Init's no-camera result.
int lastHandle = 0;

std::shared_ptr<Camera> cameraOf(int handle)
{
    QMutexLocker lock(&registryLock);
    const auto it = registry().find(handle);
    // The returned copy keeps the camera alive after the lock is released.
    return it == registry().end() ? nullptr : it->second;
}

QString userSetting(const char *key, const char *defaultValue)
{
    return UserSettings::value(QString::fromLatin1(key), QString::fromLatin1(defaultValue))
        .toString()
        .trimmed();
}

// A NUL-terminated text field of the record; empty when it has no terminator.
QString fieldText(const char *field, int size)
{
    // The search is bounded by the field size, so a field filled without a terminator gives an
    // empty string instead of reading past the array.
    const void *end = std::memchr(field, 0, size_t(size));
    return end ? QString::fromLocal8Bit(field) : QString();
}

} // namespace

int TMCC_Init(int type)
{
    // With no snapshot address configured there is no camera: 0 is returned and no thread is
    // started.
    Q_UNUSED(type)
    if (userSetting("V1.0/CameraSnapshotUrl", "").isEmpty())
        return 0;
    auto cam = std::make_shared<Camera>();
    cam->camera = new SnapshotCamera;
    cam->thread.setObjectName(QStringLiteral("camera"));
    // Moved before the thread starts, so its slots and queued calls run on that thread.
    cam->camera->moveToThread(&cam->thread);
    QObject::connect(&cam->thread, &QThread::finished, cam->camera, &QObject::deleteLater);
    cam->thread.start();
    QMutexLocker lock(&registryLock);
    const int handle = ++lastHandle;
    registry()[handle] = std::move(cam);
    return handle;
}

int TMCC_Done(int handle)
{
    std::shared_ptr<Camera> cam;
    {
        QMutexLocker lock(&registryLock);
        const auto it = registry().find(handle);
        if (it == registry().end())
            return TMCC_ERR_HANDLE;
        // Once erased, the handle answers TMCC_ERR_HANDLE. The Camera is destroyed when the last
        // holder lets go, which stops its thread.
        cam = std::move(it->second);
        registry().erase(it);
    }
    // A connection check or capture still waiting on another thread ends now.
    cam->camera->cancel();
    return TMCC_ERR_SUCCESS;
}

int TMCC_SetAutoReConnect(int handle, int on)
{
    const auto cam = cameraOf(handle);
    if (!cam)
        return TMCC_ERR_HANDLE;
    // Read only by TMCC_ConnectStream, when it decides whether a failing camera still gets a live
    // view.
    cam->autoReconnect = on != 0;
    return TMCC_ERR_SUCCESS;
}

int TMCC_SetDisplayShow(int handle, int on)
{
    const auto cam = cameraOf(handle);
    if (!cam)
        return TMCC_ERR_HANDLE;
    cam->display = on != 0;
    // Switching off stops the polling; switching on restarts it only if TMCC_ConnectStream has
    // linked a display.
    if (!cam->display)
        QMetaObject::invokeMethod(cam->camera, &SnapshotCamera::stopLive, Qt::QueuedConnection);
    else if (cam->liveLinked)
        QMetaObject::invokeMethod(cam->camera, &SnapshotCamera::startLive, Qt::QueuedConnection);
    return TMCC_ERR_SUCCESS;
}

int TMCC_SetStreamBufferTime(int handle, int milliseconds)
{
    const auto cam = cameraOf(handle);
    if (!cam)
        return TMCC_ERR_HANDLE;
    cam->bufferTime = milliseconds;
    return TMCC_ERR_SUCCESS;
}

int TMCC_ConnectStream(int handle, const TmConnectInfo *info, QObject *display)
{
    const auto cam = cameraOf(handle);
    if (!cam)
        return TMCC_ERR_HANDLE;
    // A record whose size field differs from this build's layout is refused.
    if (!info || info->size != std::int32_t(sizeof(TmConnectInfo)))
        return TMCC_ERR_PARAMETER;
    const QString address = fieldText(info->address, sizeof info->address);
    if (address.isEmpty())
        return TMCC_ERR_PARAMETER;

    SnapshotCamera::Settings s;
    // arg() puts the address into the lowest-numbered %n marker of the configured address; in
    // strict mode a malformed result becomes an invalid URL, which request() refuses.
    s.url = QUrl(userSetting("V1.0/CameraSnapshotUrl", "").arg(address), QUrl::StrictMode);
    s.user = fieldText(info->user, sizeof info->user);
    s.password = fieldText(info->password, sizeof info->password);
    // Non-numbers read as 0 and are raised to the bound, e.g. "abc" gives 100 ms and 120000 gives
    // 60000.
    s.timeoutMs = qBound(100, userSetting("V1.0/CameraTimeout", "3000").toInt(), 60000);
    s.liveIntervalMs = qBound(50, userSetting("V1.0/CameraLiveInterval", "500").toInt(), 60000);
    // Settings are handed over while the camera's thread is idle for it.
    QMetaObject::invokeMethod(
        cam->camera, [c = cam->camera, s] { c->setSettings(s); }, Qt::BlockingQueuedConnection);

    // Runs on the caller's thread; the blocking handover above has already put the settings in
    // place.
    const SnapshotCamera::Picture first = cam->camera->fetch();
    cam->connected = first.ok;
    if (!first.ok)
        qCWarning(lcAcquisition).noquote()
            << "camera" << handle << "does not connect:" << first.error;

    // A failing camera with auto-reconnect on is still linked, so the live view keeps polling it.
    if (display && cam->display && (first.ok || cam->autoReconnect)) {
        // The connection is made by name and checked at run time; UniqueConnection keeps repeated
        // connects from doubling the frames.
        QObject::connect(cam->camera, SIGNAL(liveFrame(QByteArray)), display,
            SLOT(showFrame(QByteArray)), Qt::UniqueConnection);
        // A display that can say so is told when the live view gets no picture.
        if (display->metaObject()->indexOfSlot("showLost()") >= 0)
            QObject::connect(
                cam->camera, SIGNAL(liveFailed()), display, SLOT(showLost()), Qt::UniqueConnection);
        // Lets TMCC_SetDisplayShow restart the live view later.
        cam->liveLinked = true;
        QMetaObject::invokeMethod(cam->camera, &SnapshotCamera::startLive, Qt::QueuedConnection);
    }
    return first.ok ? TMCC_ERR_SUCCESS : TMCC_ERR_CONNECT;
}

int TMCC_CapturePictureToFile(int handle, const char *path, const char *format)
{
    const auto cam = cameraOf(handle);
    if (!cam)
        return TMCC_ERR_HANDLE;
    // Only the JPEG format is accepted, in any letter case.
    if (!path || !*path || !format || qstricmp(format, "JPEG") != 0)
        return TMCC_ERR_PARAMETER;
    const QString file = QString::fromLocal8Bit(path);
    // An older picture under the name must not pass for this one.
    QFile::remove(file);
    const SnapshotCamera::Picture picture = cam->camera->fetch();
    if (!picture.ok) {
        qCWarning(lcAcquisition).noquote()
            << "camera" << handle << "took no picture:" << picture.error;
        return TMCC_ERR_CONNECT;
    }
    // QSaveFile writes a temporary file and renames it on commit, so the file only ever appears
    // complete; after a failure no file is left under the name.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(picture.jpeg) != picture.jpeg.size()
        || !out.commit()) {
        qCWarning(lcAcquisition) << "camera" << handle << "cannot write" << file
                                 << out.errorString();
        return TMCC_ERR_FILE;
    }
    return TMCC_ERR_SUCCESS;
}
