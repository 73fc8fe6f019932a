#pragma once

#include <QImage>
#include <QRgb>

#include <array>

// A small software replacement for the fixed-function pipeline the profile images
// were drawn with: one perspective projection and one look-at camera, built exactly
// like gluPerspective and gluLookAt, lines and points of one pixel, no depth test.
// Draws into a 32-bit QImage whose full size is the viewport; row 0 is the top.
// Needs no display and no GPU, so it runs on any thread.
class ProfileImageProjector
{
public:
    // 4x4 matrix, column-major like OpenGL: element (row r, column c) is m[c * 4 + r].
    using Matrix = std::array<double, 16>;

    // The target must stay alive while the projector draws. Images that are not
    // Format_RGB32 or Format_ARGB32(_Premultiplied) are left untouched.
    explicit ProfileImageProjector(QImage &target);

    // Replaces the projection with gluPerspective(fovy, aspect, zNear, zFar) applied to
    // the identity matrix.
    void setPerspective(double fovyDegrees, double aspect, double zNear, double zFar);

    // Replaces the model-view matrix with gluLookAt(...) applied to the identity matrix.
    void setLookAt(double eyeX, double eyeY, double eyeZ, double centreX, double centreY,
        double centreZ, double upX, double upY, double upZ);

    // Draws the segment between two scene points, clipped against the view volume.
    void drawLine(double x0, double y0, double z0, double x1, double y1, double z1, QRgb colour);

    // Sets the pixel of a scene point; points outside the view volume are dropped.
    void drawPoint(double x, double y, double z, QRgb colour);

    const Matrix &projection() const { return m_projection; }
    const Matrix &modelView() const { return m_modelView; }

    static Matrix perspectiveMatrix(double fovyDegrees, double aspect, double zNear, double zFar);
    static Matrix lookAtMatrix(double eyeX, double eyeY, double eyeZ, double centreX,
        double centreY, double centreZ, double upX, double upY, double upZ);

private:
    struct ClipVertex {
        double x, y, z, w;
    };

    ClipVertex toClip(double x, double y, double z) const;
    void updateCombined();
    void plot(int column, int rowFromBottom, QRgb colour);
    void rasterLine(double wx0, double wy0, double wx1, double wy1, QRgb colour);

    QImage &m_target;
    uchar *m_bits = nullptr;
    qsizetype m_bytesPerLine = 0;
    int m_width = 0;
    int m_height = 0;
    Matrix m_projection;
    Matrix m_modelView;
    Matrix m_combined;
};
