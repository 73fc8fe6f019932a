#pragma once

#include "engine/Gantrix.h"
#include "foundation/ScanFrame.h"

#include <QOpenGLBuffer>
#include <QOpenGLWidget>
#include <QPoint>
#include <QVector3D>

#include <vector>

// The 3D view of the last measured vehicle: the profile points of both side
// scanners as a point cloud over a ground grid and an upright grid, seen in
// perspective from a movable eye and turned with the mouse.
//
// The view keeps its own copies of the frames, so the engine may replace its
// lists at any time. Rotation angles are sixteenths of a degree.
//
// It paints only when asked (new frames, a viewpoint, a rotation, a new size),
// never on a timer. The grids go to the GPU once; the points once per new set
// of frames, in vertex buffers the paints then draw from.
class GLWidget : public QOpenGLWidget
{
    Q_OBJECT

public:
    explicit GLWidget(QWidget *parent = nullptr);
    ~GLWidget() override;

    // The surface format both OpenGL views ask for: multisampling and the
    // fixed-function pipeline.
    static QSurfaceFormat viewFormat();

    int xRotation() const { return m_xRot; }
    int yRotation() const { return m_yRot; }
    int zRotation() const { return m_zRot; }
    static int normalizedAngle(int angle);

    QVector3D eye() const { return m_eye; }
    QVector3D center() const { return m_center; }
    QVector3D up() const { return m_up; }
    void setEye(float x, float y, float z);
    void setCenter(float x, float y, float z);
    void setUp(float x, float y, float z);
    void resetRotation();

    // Copies held by the view: left frames, then right frames.
    const std::vector<ScanFrame> &leftFrames() const { return m_left; }
    const std::vector<ScanFrame> &rightFrames() const { return m_right; }
    void clearFrames();
    void setFrames(const std::vector<ScanFrame> &left, const std::vector<ScanFrame> &right);

    // Preset viewpoints for a vehicle of the given overall size; each one also
    // resets the rotation and redraws. The front view of an empty result looks
    // at the ground unless a stored record is being shown.
    void showFrontView(const Gantrix::Size &size, bool storedRecordShown);
    void showLeftView(const Gantrix::Size &size);
    void showTopView(const Gantrix::Size &size);

    // Shows a stored passage: path is one side record of it. Uses the engine's
    // record reading; on failure the view keeps what it showed and false is
    // returned.
    bool replayRecord(Gantrix &engine, const QString &path);

    void updateGL() { update(); }

public slots:
    void setXRotation(int angle);
    void setYRotation(int angle);
    void setZRotation(int angle);

signals:
    void xRotationChanged(int angle);
    void yRotationChanged(int angle);
    void zRotationChanged(int angle);

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void rebuildPointVertices();
    void uploadGrids();
    void uploadPoints();
    void releaseBuffers();
    void drawGroundGrid();
    void drawUprightGrid();
    void drawPoints();

    int m_xRot = 0;
    int m_yRot = 0;
    int m_zRot = 0;
    QPoint m_lastPos;
    QVector3D m_eye { 0.0f, 3000.0f, 8000.0f };
    QVector3D m_center { 0.0f, 0.0f, 0.0f };
    QVector3D m_up { 0.0f, 1.0f, 0.0f };
    std::vector<ScanFrame> m_left;
    std::vector<ScanFrame> m_right;

    // Vertices: the grids never change; the points follow the copies.
    std::vector<float> m_groundGrid;
    std::vector<float> m_fineUprightGrid;
    std::vector<float> m_coarseUprightGrid;
    std::vector<float> m_pointVertices;

    // Their copies on the GPU: all grids in one buffer, the points in another
    // that is filled again at the first paint after the copies changed.
    QOpenGLBuffer m_gridBuffer { QOpenGLBuffer::VertexBuffer };
    QOpenGLBuffer m_pointBuffer { QOpenGLBuffer::VertexBuffer };
    bool m_pointsUploaded = false;
    int m_pointCount = 0;
};
