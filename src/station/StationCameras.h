#pragma once

#include <QObject>
#include <QString>

#include <array>

class CameraView;
class QLabel;
class QWidget;

// The window's two network cameras: their handles in the camera layer, their
// live views and the pictures taken when a vehicle has left the lane.
// Camera 1 is the front camera (V1.0/FrontCameraIP), camera 2 the rear one
// (V1.0/RearCameraIP); both use the account V1.0/CameraUser and
// V1.0/CameraPassword.
class StationCameras : public QObject
{
    Q_OBJECT
public:
    enum Connection { NotInitialised, Connected, Failed };

    // The live views are drawn into the two placeholders.
    StationCameras(QWidget *frontView, QWidget *rearView, QObject *parent = nullptr);
    ~StationCameras() override;

    // Makes the camera object and connects it. Camera 1 also gets automatic
    // reconnection, its live view switched on and no stream buffering.
    Connection connectCamera(int camera);
    int handle(int camera) const { return m_handles[size_t(camera - 1)]; }
    CameraView *view(int camera) const { return m_views[size_t(camera - 1)]; }

    // Takes camera n's picture into the file and shows it in the label (the
    // text "图片不存在" when there is none). Nothing happens unless both
    // cameras have a handle.
    void capturePicture(int camera, const QString &path, QLabel *label);

    // Camera addresses are set but the snapshot address is not: the cameras
    // are off although the settings name them.
    static bool addressesWithoutSnapshotUrl();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Live pictures are fetched only while someone can see them: the view is
    // shown (the window is not minimised) and no taken picture covers it.
    void followVisibility(int camera);

    std::array<int, 2> m_handles {};
    std::array<CameraView *, 2> m_views {};
    std::array<QLabel *, 2> m_covers {};
};
