#pragma once

#include <QOpenGLWidget>
#include <QPoint>
#include <QPointF>
#include <QRectF>

#include <vector>

// The calibration schematic: the configured scanner geometry drawn over a
// metric grid in an orthographic view, either across the lane (side scanners)
// or along it (front scanner). The arrow keys pan by 100 mm, '+'/',' zoom in
// and '-'/'/' zoom out. It redraws only when something it shows changes (a
// geometry value, the mode, zoom or pan, its size), never on a timer: on a lane
// PC without a GPU every redraw costs CPU the scanner threads need.
class GLWidgetCalibration : public QOpenGLWidget
{
    Q_OBJECT

public:
    explicit GLWidgetCalibration(QWidget *parent = nullptr);

    float zoom() const { return m_zoom; }
    double panX() const { return m_panX; }
    double panY() const { return m_panY; }
    bool sideMode() const { return m_sideMode; }
    bool paused() const { return m_paused; }
    // The orthographic window (left, bottom, width, height) in millimetres.
    QRectF projection() const;

    float leftOffsetX() const { return m_leftOffsetX; }
    float rightOffsetX() const { return m_rightOffsetX; }
    float leftHeight() const { return m_leftHeight; }
    float rightHeight() const { return m_rightHeight; }
    float frontHeight() const { return m_frontHeight; }
    float frontStart() const { return m_frontStart; }

    // The scanners' live profiles drawn over the schematic: the side scanners'
    // points in the vehicle plane (x positive towards the left scanner, drawn
    // mirrored so that each scanner's points meet its symbol) and the front
    // scanner's along the lane (x the distance from it). Empty lists draw nothing.
    void setLiveProfiles(const std::vector<QPointF> &left, const std::vector<QPointF> &right,
        const std::vector<QPointF> &front);
    void clearLiveProfiles() { setLiveProfiles({}, {}, {}); }
    bool hasLiveProfiles() const
    {
        return !m_liveLeft.empty() || !m_liveRight.empty() || !m_liveFront.empty();
    }

public slots:
    void setLeftOffsetX(double mm) { change(m_leftOffsetX, float(mm)); }
    void setRightOffsetX(double mm) { change(m_rightOffsetX, float(mm)); }
    void setLeftHeight(double mm) { change(m_leftHeight, float(mm)); }
    void setRightHeight(double mm) { change(m_rightHeight, float(mm)); }
    void setFrontHeight(double mm) { change(m_frontHeight, float(mm)); }
    void setFrontStart(double mm) { change(m_frontStart, float(mm)); }
    void setSideMode(bool side) { change(m_sideMode, side); }
    void setZoom(float z);
    void setPanX(double x);
    void setPaused(bool paused) { m_paused = paused; }

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // Stores a shown value and asks for a redraw when it differs.
    template <typename T> void change(T &field, T value)
    {
        if (field == value)
            return;
        field = value;
        update();
    }
    void updateProjection();
    void drawSideMode() const;
    void drawFrontMode() const;
    void drawLiveProfiles() const;

    float m_zoom = 10.0f;
    double m_panX = 0.0;
    double m_panY = 0.0;
    bool m_sideMode = true;
    float m_leftOffsetX = 0.0f;
    float m_rightOffsetX = 0.0f;
    float m_leftHeight = 0.0f;
    float m_rightHeight = 0.0f;
    float m_frontHeight = 0.0f;
    float m_frontStart = 0.0f;
    bool m_paused = false;
    QPoint m_lastPos;
    std::vector<QPointF> m_liveLeft, m_liveRight, m_liveFront;
    // The projection in force: left, right, bottom, top.
    double m_left = 0.0, m_right = 0.0, m_bottom = 0.0, m_top = 0.0;
};
