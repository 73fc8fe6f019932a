/*
 * Draws a 3D scene in fixed-function OpenGL: dark green and yellow grid lines, and blue points
 * from the left and right scan frames. The grids are built once in the constructor and uploaded
 * into one buffer per context in initializeGL. Frames passed to setFrames become a vertex list,
 * which paintGL uploads lazily through uploadPoints. Rotations are kept in sixteenths of a degree
 * and changed by mouse drags; the front, left and top views place the camera from a Gantrix::Size.
 */
#include "station/widgets/GLWidget.h"

#include "foundation/LoggingCategories.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace {

// Angles are in sixteenths of a degree, so a full turn is 5760.
constexpr int fullTurn = 360 * 16;
// With fewer than six frames in both lists together, no points are drawn.
constexpr int minimumFramesShown = 6;

void addLine(
    std::vector<float> &vertices, float x1, float y1, float z1, float x2, float y2, float z2)
{
    vertices.insert(vertices.end(), { x1, y1, z1, x2, y2, z2 });
}

// Draws lines from the bound vertex buffer: count vertices from the first.
void drawLines(size_t first, size_t count)
{
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glDrawArrays(GL_LINES, GLint(first), GLsizei(count));
}

size_t vertexCount(const std::vector<float> &vertices)
{
    return vertices.size() / 3;
}

} // namespace

GLWidget::GLWidget(QWidget *parent)
    : QOpenGLWidget(parent)
{
    setFormat(viewFormat());
    setStyleSheet(QStringLiteral(
        "border-style: outset;border-width: 2px;border-radius: 5px;border-color:rgb(0, 0, 127);"));

    // Ground grid: lines along z every 100 mm across, lines across every 100 mm along.
    for (int i = -30; i < 30; ++i)
        addLine(m_groundGrid, 100.0f * i, 0.0f, -10000.0f, 100.0f * i, 0.0f, 10000.0f);
    // The sixty lines along z run at x from -3000 to 2900. These 200 lines across run at z from
    // -10000 to 9900, giving 260 lines (520 vertices) in all.
    for (int i = -100; i < 100; ++i)
        addLine(m_groundGrid, -3000.0f, 0.0f, 100.0f * i, 3000.0f, 0.0f, 100.0f * i);
    // Upright grid in the plane z = 0: fine lines every 100 mm, coarse every metre.
    for (int i = -50; i < 50; ++i)
        addLine(m_fineUprightGrid, 100.0f * i, 0.0f, 0.0f, 100.0f * i, 6000.0f, 0.0f);
    // Ten lines, one per metre, at x from -5000 to 4000. They are drawn in yellow over the 100
    // fine lines.
    for (int i = -5; i < 5; ++i)
        addLine(m_coarseUprightGrid, 1000.0f * i, 0.0f, 0.0f, 1000.0f * i, 6000.0f, 0.0f);
}

GLWidget::~GLWidget()
{
    // The base class destroys the context after this object is gone: its
    // signal must not reach this object any more.
    if (QOpenGLContext *own = context())
        disconnect(own, nullptr, this, nullptr);
    releaseBuffers();
}

void GLWidget::releaseBuffers()
{
    // With neither buffer created nothing needs the context, so makeCurrent is skipped.
    if (!m_gridBuffer.isCreated() && !m_pointBuffer.isCreated())
        return;
    makeCurrent();
    m_gridBuffer.destroy();
    m_pointBuffer.destroy();
    m_pointsUploaded = false;
    doneCurrent();
}

QSurfaceFormat GLWidget::viewFormat()
{
    QSurfaceFormat format;
    // Four samples for multisampled lines, a 24-bit depth buffer, and a 2.1 compatibility profile
    // for the fixed-function calls used here.
    format.setSamples(4);
    format.setDepthBufferSize(24);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    return format;
}

int GLWidget::normalizedAngle(int angle)
{
    // For example, -16 becomes 5744 and 6000 becomes 240.
    while (angle < 0)
        angle += fullTurn;
    while (angle > fullTurn)
        angle -= fullTurn;
    return angle;
}

void GLWidget::setXRotation(int angle)
{
    angle = normalizedAngle(angle);
    // Only a real change emits and repaints, so a control connected back to this slot stops after
    // one round.
    if (angle != m_xRot) {
        m_xRot = angle;
        emit xRotationChanged(angle);
        updateGL();
    }
}

void GLWidget::setYRotation(int angle)
{
    angle = normalizedAngle(angle);
    if (angle != m_yRot) {
        m_yRot = angle;
        emit yRotationChanged(angle);
        updateGL();
    }
}

void GLWidget::setZRotation(int angle)
{
    angle = normalizedAngle(angle);
    if (angle != m_zRot) {
        m_zRot = angle;
        emit zRotationChanged(angle);
        updateGL();
    }
}

void GLWidget::setEye(float x, float y, float z)
{
    m_eye = QVector3D(x, y, z);
}

void GLWidget::setCenter(float x, float y, float z)
{
    m_center = QVector3D(x, y, z);
}

void GLWidget::setUp(float x, float y, float z)
{
    m_up = QVector3D(x, y, z);
}

void GLWidget::resetRotation()
{
    // Set directly: no rotation signals are emitted, so connected controls are not told.
    m_xRot = 0;
    m_yRot = 0;
    m_zRot = 0;
}

void GLWidget::clearFrames()
{
    m_left.clear();
    m_left.shrink_to_fit();
    m_right.clear();
    m_right.shrink_to_fit();
    rebuildPointVertices();
}

void GLWidget::setFrames(const std::vector<ScanFrame> &left, const std::vector<ScanFrame> &right)
{
    // Copies with the coordinates as whole millimetres (truncated).
    auto copy = [](const std::vector<ScanFrame> &from, std::vector<ScanFrame> &to) {
        to.clear();
        to.reserve(from.size());
        for (const ScanFrame &frame : from) {
            ScanFrame own = frame;
            for (PlanePoint &p : own.points) {
                // Truncation toward zero: 12.7 becomes 12 and -12.7 becomes -12.
                p.x = std::trunc(p.x);
                p.y = std::trunc(p.y);
            }
            to.push_back(std::move(own));
        }
    };
    copy(left, m_left);
    copy(right, m_right);
    rebuildPointVertices();
}

void GLWidget::rebuildPointVertices()
{
    m_pointVertices.clear();
    m_pointsUploaded = false;
    const size_t frames = m_left.size() + m_right.size();
    // Below the minimum the vertex list is emptied and its memory freed, so nothing is drawn.
    if (frames < minimumFramesShown) {
        m_pointVertices.shrink_to_fit();
        return;
    }
    // The first frame is the left list's first unless that list is empty; the last is the right
    // list's last unless that list is empty.
    const ScanFrame &first = m_left.empty() ? m_right.front() : m_left.front();
    const ScanFrame &last = m_right.empty() ? m_left.back() : m_right.back();
    const float dFirst = float(first.distance);
    const float dLast = float(last.distance);
    // zc is the midpoint of the two distances. First 1000 and last 5000 give 3000, so the points
    // span z from -2000 to 2000 around the grids' plane z = 0.
    const float zc = dLast + (dFirst - dLast) / 2.0f;

    size_t points = 0;
    for (const auto *list : { &m_left, &m_right })
        for (const ScanFrame &frame : *list)
            points += frame.points.size();
    m_pointVertices.reserve(points * 3);
    for (const auto *list : { &m_left, &m_right })
        for (const ScanFrame &frame : *list)
            for (const PlanePoint &p : frame.points)
                m_pointVertices.insert(
                    m_pointVertices.end(), { float(p.x), float(p.y), float(frame.distance) - zc });
    m_pointsUploaded = false;
}

void GLWidget::showFrontView(const Gantrix::Size &size, bool storedRecordShown)
{
    // Without a measured height (below 1) and with no stored record shown, the camera looks from z
    // = 10 at a point 1 above the ground.
    if (size.height < 1.0f && !storedRecordShown) {
        setEye(0.0f, 1.0f, 10.0f);
        setCenter(0.0f, 1.0f, 0.0f);
    } else {
        // The eye stands back about 1.1 times the length: a length of 5000 gives 5000 * 0.4 /
        // 0.364, about 5495.
        setEye(0.0f, size.height / 2.0f, size.length * 0.4f / 0.364f);
        setCenter(0.0f, size.height / 2.0f, 0.0f);
    }
    setUp(0.0f, 1.0f, 0.0f);
    resetRotation();
    updateGL();
}

void GLWidget::showLeftView(const Gantrix::Size &size)
{
    // The eye is on the x axis, 0.9 of the length out and level with the top, looking at
    // mid-height.
    setEye(size.length * 0.45f / 0.5f, size.height, 0.0f);
    setCenter(0.0f, size.height / 2.0f, 0.0f);
    setUp(0.0f, 1.0f, 0.0f);
    resetRotation();
    updateGL();
}

void GLWidget::showTopView(const Gantrix::Size &size)
{
    setEye(0.0f, size.length, 0.0f);
    setCenter(0.0f, size.height / 2.0f, 0.0f);
    setUp(-1.0f, 0.0f, 0.0f);
    resetRotation();
    updateGL();
}

bool GLWidget::replayRecord(Gantrix &engine, const QString &path)
{
    // The presence is cleared first, even when the replay then fails.
    engine.ClearPresence();
    if (!QFileInfo::exists(path)) {
        qCWarning(lcStation) << "no record to replay at" << path;
        return false;
    }
    // Drops the last five characters, then reads the prefix with 0.rec and 1.rec appended. For
    // example, car_0.rec gives the prefix car_ and reads car_0.rec and car_1.rec.
    const QString prefix = path.left(path.size() - 5);
    engine.SetRecordPrefix(prefix);
    if (!engine.ReadScanRecord(prefix + "0.rec") || !engine.ReadScanRecord(prefix + "1.rec")) {
        qCWarning(lcStation) << "could not read the records of" << prefix;
        return false;
    }
    // Gaps are filled before the frames are copied, so the view shows the filled frames.
    engine.FillDistanceGaps();
    clearFrames();
    setFrames(engine.LeftFrames(), engine.RightFrames());
    updateGL();
    showTopView(engine.OverallSize());
    return true;
}

void GLWidget::initializeGL()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glShadeModel(GL_FLAT);
    // The buffers go with the context (the view moved to another window gets
    // a new one and uploads again).
    m_pointsUploaded = false;
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &GLWidget::releaseBuffers,
        Qt::UniqueConnection);
    uploadGrids();
}

void GLWidget::uploadGrids()
{
    std::vector<float> all;
    // The order ground, fine, coarse fixes the vertex offsets that the draw functions compute.
    all.reserve(m_groundGrid.size() + m_fineUprightGrid.size() + m_coarseUprightGrid.size());
    for (const auto *grid : { &m_groundGrid, &m_fineUprightGrid, &m_coarseUprightGrid })
        all.insert(all.end(), grid->begin(), grid->end());
    if (!m_gridBuffer.create()) {
        qCWarning(lcStation) << "3D view: no vertex buffer for the grids";
        return;
    }
    m_gridBuffer.setUsagePattern(QOpenGLBuffer::StaticDraw);
    m_gridBuffer.bind();
    m_gridBuffer.allocate(all.data(), int(all.size() * sizeof(float)));
    m_gridBuffer.release();
}

void GLWidget::uploadPoints()
{
    if (m_pointsUploaded)
        return;
    // Set before the work, so a failed or empty upload is not retried every frame. Only
    // rebuildPointVertices or releaseBuffers clears it.
    m_pointsUploaded = true;
    m_pointCount = int(vertexCount(m_pointVertices));
    // An empty list leaves the buffer untouched, and the zero count keeps drawPoints from drawing
    // it.
    if (m_pointCount == 0)
        return;
    if (!m_pointBuffer.isCreated() && !m_pointBuffer.create()) {
        qCWarning(lcStation) << "3D view: no vertex buffer for the points";
        m_pointCount = 0;
        return;
    }
    m_pointBuffer.setUsagePattern(QOpenGLBuffer::StaticDraw);
    m_pointBuffer.bind();
    m_pointBuffer.allocate(m_pointVertices.data(), int(m_pointVertices.size() * sizeof(float)));
    m_pointBuffer.release();
}

void GLWidget::resizeGL(int width, int height)
{
    height = std::max(height, 1);
    const qreal ratio = devicePixelRatio();
    // The viewport is in device pixels and the aspect ratio in widget pixels. The height of at
    // least 1 keeps the division defined.
    glViewport(0, 0, GLint(width * ratio), GLint(height * ratio));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, double(width) / height, 1.0, 90000.0);
    glMatrixMode(GL_MODELVIEW);
}

void GLWidget::paintGL()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, double(width()) / std::max(height(), 1), 1.0, 90000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(m_eye.x(), m_eye.y(), m_eye.z(), m_center.x(), m_center.y(), m_center.z(), m_up.x(),
        m_up.y(), m_up.z());
    glTranslatef(0.0f, 0.0f, -10.0f);
    // The rotations are applied about x, then y, then z, each divided by 16 into degrees.
    glRotatef(m_xRot / 16.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(m_yRot / 16.0f, 0.0f, 1.0f, 0.0f);
    glRotatef(m_zRot / 16.0f, 0.0f, 0.0f, 1.0f);

    glEnableClientState(GL_VERTEX_ARRAY);
    drawGroundGrid();
    drawUprightGrid();
    drawPoints();
    glDisableClientState(GL_VERTEX_ARRAY);
    glFlush();
}

void GLWidget::drawGroundGrid()
{
    if (!m_gridBuffer.isCreated())
        return;
    m_gridBuffer.bind();
    glColor3f(0.0f, 0.2f, 0.0f);
    drawLines(0, vertexCount(m_groundGrid));
    m_gridBuffer.release();
}

void GLWidget::drawUprightGrid()
{
    if (!m_gridBuffer.isCreated())
        return;
    m_gridBuffer.bind();
    const size_t fine = vertexCount(m_groundGrid);
    // With the grids as built, the fine lines start at vertex 520 (after 260 ground lines) and the
    // coarse lines at 720 (after 100 fine lines).
    const size_t coarse = fine + vertexCount(m_fineUprightGrid);
    glColor3f(0.0f, 0.2f, 0.0f);
    drawLines(fine, vertexCount(m_fineUprightGrid));
    glColor3f(0.8f, 0.8f, 0.0f);
    drawLines(coarse, vertexCount(m_coarseUprightGrid));
    m_gridBuffer.release();
}

void GLWidget::drawPoints()
{
    uploadPoints();
    if (m_pointCount == 0)
        return;
    m_pointBuffer.bind();
    glColor3f(0.0f, 0.2f, 1.0f);
    // Multisampling is off only while the points are drawn, and back on for the next paint's
    // grids.
    glDisable(GL_MULTISAMPLE);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glDrawArrays(GL_POINTS, 0, GLsizei(m_pointCount));
    glEnable(GL_MULTISAMPLE);
    m_pointBuffer.release();
}

void GLWidget::mousePressEvent(QMouseEvent *event)
{
    m_lastPos = event->position().toPoint();
}

void GLWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int dx = pos.x() - m_lastPos.x();
    const int dy = pos.y() - m_lastPos.y();
    if (event->buttons() & Qt::LeftButton) {
        // Eight units per pixel is half a degree, so a 20-pixel drag turns 10 degrees.
        setXRotation(m_xRot + 8 * dy);
        setYRotation(m_yRot + 8 * dx);
    } else if (event->buttons() & Qt::RightButton) {
        setXRotation(m_xRot + 8 * dy);
        setZRotation(m_zRot + 8 * dx);
    }
    // Updated on every move, with or without a button, so the next drag starts from here.
    m_lastPos = pos;
}
