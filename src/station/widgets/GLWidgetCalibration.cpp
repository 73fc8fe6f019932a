/*
 * Draws the calibration schematic with the fixed-function OpenGL pipeline inside an orthographic
 * window, in millimetres, that follows zoom and pan. updateProjection turns zoom and pan into that
 * window and asks for a paint only when the window moved. paintGL then loads the window, draws the
 * grid and scanner symbols of the current mode, and draws the live profile points last. The
 * geometry setters, the mode, setLiveProfiles and the keys all end in a request for a paint, so
 * nothing is drawn between requests.
 */
#include "station/widgets/GLWidgetCalibration.h"

#include "station/widgets/GLWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <GL/gl.h>

#include <algorithm>

namespace {

// Adds the two vertices of one segment, so it is only meaningful between glBegin(GL_LINES) and
// glEnd.
void line(float x1, float y1, float x2, float y2)
{
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
}

// A box 140 mm wide, reaching 104 mm above and 64 mm below the mounting height. glRectf is not
// allowed between glBegin and glEnd, so callers draw it after the line batch.
void scannerSymbol(float x, float height)
{
    glRectf(x - 70.0f, height + 104.0f, x + 70.0f, height - 64.0f);
}

} // namespace

GLWidgetCalibration::GLWidgetCalibration(QWidget *parent)
    : QOpenGLWidget(parent)
{
    setFormat(GLWidget::viewFormat());
    // The keys pan and zoom, so the view takes the focus when clicked or tabbed to.
    setFocusPolicy(Qt::StrongFocus);
    // Runs before any GL context exists; it only stores the window and schedules a paint.
    updateProjection();
}

QRectF GLWidgetCalibration::projection() const
{
    return QRectF(m_left, m_bottom, m_right - m_left, m_top - m_bottom);
}

void GLWidgetCalibration::setZoom(float z)
{
    // A new zoom also recentres the window on the origin, whereas the keys keep the pan.
    m_zoom = z;
    m_panX = 0.0;
    m_panY = 0.0;
    updateProjection();
}

void GLWidgetCalibration::setPanX(double x)
{
    m_panX = x;
    updateProjection();
}

void GLWidgetCalibration::updateProjection()
{
    // With zoom 10 and no pan this gives left -5000, right 5000, bottom -800 and top 6000: a
    // window 10 m wide and 6.8 m tall with the ground line near its bottom. A smaller zoom value
    // gives a smaller window and so a larger picture.
    const double left = m_panX - 500.0 * m_zoom;
    const double right = m_panX + 500.0 * m_zoom;
    const double bottom = m_panY - 80.0 * m_zoom;
    const double top = m_panY + 600.0 * m_zoom;
    // The window follows zoom and pan one to one: an unchanged window is an
    // unchanged picture.
    if (left == m_left && right == m_right && bottom == m_bottom && top == m_top)
        return;
    m_left = left;
    m_right = right;
    m_bottom = bottom;
    m_top = top;
    update();
}

void GLWidgetCalibration::initializeGL()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glShadeModel(GL_FLAT);
}

void GLWidgetCalibration::resizeGL(int width, int height)
{
    const qreal ratio = devicePixelRatio();
    // The viewport wants device pixels, while Qt passes logical ones, and the height is held at no
    // less than 1. The window does not depend on the widget size, so the picture stretches with
    // the widget.
    glViewport(0, 0, GLint(width * ratio), GLint(std::max(height, 1) * ratio));
    updateProjection();
}

void GLWidgetCalibration::paintGL()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(m_left, m_right, m_bottom, m_top, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (m_sideMode)
        drawSideMode();
    else
        drawFrontMode();
    // Drawn last so the points lie over the grid and the symbols.
    drawLiveProfiles();
    glFlush();
}

void GLWidgetCalibration::drawSideMode() const
{
    const float z = m_zoom;
    glBegin(GL_LINES);
    glColor3f(0.0f, 1.0f, 0.0f);
    line(-1000.0f * z, 0.0f, 1000.0f * z, 0.0f);
    glColor3f(1.0f, 0.2f, 0.0f);
    line(0.0f, -100.0f * z, 0.0f, 1000.0f * z);

    glColor3f(0.0f, 0.2f, 0.0f);
    for (int i = -50; i < 50; ++i) {
        if (i == 0)
            continue;
        line(100.0f * i, -1000.0f, 100.0f * i, 8000.0f);
        line(-3000.0f, 100.0f * i, 3000.0f, 100.0f * i);
    }
    glColor3f(0.8f, 0.8f, 0.0f);
    for (int i = -5; i < 5; ++i) {
        if (i == 0)
            continue;
        line(1000.0f * i, -1000.0f, 1000.0f * i, 8000.0f);
        line(-3000.0f, 1000.0f * i, 3000.0f, 1000.0f * i);
    }
    glEnd();

    glColor3f(0.0f, 0.0f, 1.0f);
    scannerSymbol(m_leftOffsetX, m_leftHeight);
    glColor3f(1.0f, 0.0f, 0.0f);
    scannerSymbol(m_rightOffsetX, m_rightHeight);
}

void GLWidgetCalibration::drawFrontMode() const
{
    const float z = m_zoom;
    glBegin(GL_LINES);
    glColor3f(0.0f, 1.0f, 0.0f);
    line(-100.0f * z, 0.0f, 1000.0f * z, 0.0f);
    glColor3f(1.0f, 0.2f, 0.0f);
    line(0.0f, -100.0f * z, 0.0f, 600.0f * z);

    // Above zoom 15 the 1518 fine lines (1009 upright, 509 level) are left out and only the 1 m
    // grid is drawn.
    if (z <= 15.0f) {
        glColor3f(0.0f, 0.2f, 0.0f);
        for (int i = -10; i < 1000; ++i)
            if (i != 0)
                line(100.0f * i, -4000.0f, 100.0f * i, 32000.0f);
        for (int i = -10; i < 500; ++i)
            if (i != 0)
                line(-15000.0f, 100.0f * i, 15000.0f, 100.0f * i);
    }
    glColor3f(0.8f, 0.8f, 0.0f);
    for (int i = -1; i < 30; ++i) {
        if (i == 0)
            continue;
        line(1000.0f * i, -4000.0f, 1000.0f * i, 32000.0f);
        line(-1000.0f, 1000.0f * i, 30000.0f, 1000.0f * i);
    }
    glEnd();

    glColor3f(0.0f, 0.0f, 1.0f);
    scannerSymbol(m_frontStart, m_frontHeight);
}

void GLWidgetCalibration::setLiveProfiles(const std::vector<QPointF> &left,
    const std::vector<QPointF> &right, const std::vector<QPointF> &front)
{
    m_liveLeft = left;
    m_liveRight = right;
    m_liveFront = front;
    update();
}

// Each scanner's points in a lighter shade of its symbol's colour.
void GLWidgetCalibration::drawLiveProfiles() const
{
    glPointSize(3.0f);
    glBegin(GL_POINTS);
    // Side points are mirrored in x. The front list is only drawn in front mode, and the side
    // lists only in side mode.
    if (m_sideMode) {
        glColor3f(0.3f, 0.7f, 1.0f);
        for (const QPointF &p : m_liveLeft)
            glVertex2d(-p.x(), p.y());
        glColor3f(1.0f, 0.5f, 0.5f);
        for (const QPointF &p : m_liveRight)
            glVertex2d(-p.x(), p.y());
    } else {
        glColor3f(0.3f, 0.7f, 1.0f);
        for (const QPointF &p : m_liveFront)
            glVertex2d(p.x(), p.y());
    }
    glEnd();
    glPointSize(1.0f);
}

void GLWidgetCalibration::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        m_panX -= 100.0;
        break;
    case Qt::Key_Right:
        m_panX += 100.0;
        break;
    case Qt::Key_Up:
        m_panY += 100.0;
        break;
    case Qt::Key_Down:
        m_panY -= 100.0;
        break;
    case Qt::Key_Plus:
    case Qt::Key_Comma:
        // Zooming in shrinks the window: zoom 10 becomes 9 and the window narrows from 10 m to 9
        // m. A zoom of 1 or less is not lowered further.
        if (m_zoom > 1.0f)
            m_zoom -= 1.0f;
        break;
    case Qt::Key_Minus:
    case Qt::Key_Slash:
        m_zoom += 1.0f;
        break;
    default:
        break;
    }
    // Unhandled keys also reach this call; with zoom and pan unchanged it returns without a paint.
    updateProjection();
    // The parent sees every key as well (the base class ignores the event, so
    // it travels on to the parent).
    QOpenGLWidget::keyPressEvent(event);
}

void GLWidgetCalibration::mouseMoveEvent(QMouseEvent *event)
{
    m_lastPos = event->position().toPoint();
}

void GLWidgetCalibration::wheelEvent(QWheelEvent *event)
{
    // Accepting the wheel event keeps it from reaching the parent, so turning the wheel over the
    // view does not scroll the surrounding widget.
    event->accept();
}
