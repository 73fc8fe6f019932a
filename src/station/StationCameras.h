#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <memory>

class CameraView;
class QLabel;
class QThreadPool;
class QWidget;

// The window's two network cameras: their handles in the camera layer, their
// live views and the pictures taken when a vehicle has left the lane.
// Camera 1 is the front camera (V1.0/FrontCameraIP), camera 2 the rear one
// (V1.0/RearCameraIP); both use the account V1.0/CameraUser and
// V1.0/CameraPassword.
//
// The camera layer waits for its cameras (up to the camera time-out): every
// connection check and capture runs on a worker of its camera, never on the
// window's thread, and its outcome comes back as a signal. Each camera's calls
// run one after the other; a picture asked for again before it was taken is
// taken only once, for the newer request.
class StationCameras : public QObject
{
    Q_OBJECT
public:
    // The live views are drawn into the two placeholders.
    StationCameras(QWidget *frontView, QWidget *rearView, QObject *parent = nullptr);
    // Ends waits on the cameras and lets their workers finish.
    ~StationCameras() override;

    // Makes the camera object and connects it on its worker; connectionChecked
    // tells the outcome. Camera 1 also gets automatic reconnection, its live
    // view switched on and no stream buffering. False when the station has no
    // cameras (no object is made and nothing is told).
    bool connectCamera(int camera);
    int handle(int camera) const { return m_handles[size_t(camera - 1)]; }
    CameraView *view(int camera) const { return m_views[size_t(camera - 1)]; }

    // Asks camera n for its picture into the file; it is shown in the label
    // when it has come (the text "图片不存在" when none came) and
    // pictureTaken tells it. The file is removed at once, so that no older
    // picture passes for this one. Nothing happens (0) unless both cameras
    // have a handle; otherwise the request's number.
    int capturePicture(int camera, const QString &path, QLabel *label);
    // The number of the picture of camera n still being taken; 0 when none is.
    int captureInFlight(int camera) const { return m_inFlight[size_t(camera - 1)]; }

    // Camera addresses are set but the snapshot address is not: the cameras
    // are off although the settings name them.
    static bool addressesWithoutSnapshotUrl();

signals:
    void connectionChecked(int camera, bool connected);
    // The picture of request `ticket` is in its file (taken) or is missing.
    void pictureTaken(int camera, int ticket, bool taken);
    // The live view of a camera gets no picture, and gets one again.
    void cameraLost(int camera);
    void cameraBack(int camera);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connected(int camera, bool ok);
    void captured(int camera, int ticket, const QString &part, bool ok);
    // Live pictures are fetched only while someone can see them: the view is
    // shown (the window is not minimised) and no taken picture covers it.
    void followVisibility(int camera);

    std::array<int, 2> m_handles {};
    std::array<CameraView *, 2> m_views {};
    std::array<QLabel *, 2> m_covers {};
    std::array<std::unique_ptr<QThreadPool>, 2> m_workers;
    // The newest request per camera, read by the workers.
    std::array<std::shared_ptr<std::atomic<int>>, 2> m_latest;
    std::array<int, 2> m_inFlight {};
    std::array<QString, 2> m_paths;
    std::array<QLabel *, 2> m_labels {};
};
