#include "engine/render/ProfileImageProjector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Matrix = ProfileImageProjector::Matrix;

constexpr Matrix identity()
{
    return { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
}

Matrix multiply(const Matrix &a, const Matrix &b)
{
    Matrix r {};
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = sum;
        }
    }
    return r;
}

// GLU works on single-precision vectors here, and a zero vector stays zero instead of
// becoming NaN: a camera looking along its up vector gets a collapsed matrix, not garbage.
void normalize(float v[3])
{
    const float r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (r == 0.0f)
        return;
    v[0] /= r;
    v[1] /= r;
    v[2] /= r;
}

void cross(const float a[3], const float b[3], float result[3])
{
    result[0] = a[1] * b[2] - a[2] * b[1];
    result[1] = a[2] * b[0] - a[0] * b[2];
    result[2] = a[0] * b[1] - a[1] * b[0];
}

// Signed distances of a clip-space vertex to the six planes of the view volume;
// inside means all of them are >= 0.
std::array<double, 6> planeDistances(double x, double y, double z, double w)
{
    return { w + x, w - x, w + y, w - y, w + z, w - z };
}

bool finite(double x, double y, double z, double w)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
}

} // namespace

ProfileImageProjector::ProfileImageProjector(QImage &target)
    : m_target(target)
    , m_projection(identity())
    , m_modelView(identity())
    , m_combined(identity())
{
    const QImage::Format format = target.format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied) {
        m_bits = target.bits();
        m_bytesPerLine = target.bytesPerLine();
        m_width = target.width();
        m_height = target.height();
    }
}

Matrix ProfileImageProjector::perspectiveMatrix(
    double fovyDegrees, double aspect, double zNear, double zFar)
{
    Matrix m = identity();
    const double radians = fovyDegrees / 2 * std::numbers::pi / 180;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    if (deltaZ == 0 || sine == 0 || aspect == 0)
        return m; // GLU leaves the matrix alone for such arguments
    const double cotangent = std::cos(radians) / sine;
    m[0] = cotangent / aspect;
    m[5] = cotangent;
    m[10] = -(zFar + zNear) / deltaZ;
    m[11] = -1;
    m[14] = -2 * zNear * zFar / deltaZ;
    m[15] = 0;
    return m;
}

Matrix ProfileImageProjector::lookAtMatrix(double eyeX, double eyeY, double eyeZ, double centreX,
    double centreY, double centreZ, double upX, double upY, double upZ)
{
    float forward[3] = { float(centreX - eyeX), float(centreY - eyeY), float(centreZ - eyeZ) };
    float up[3] = { float(upX), float(upY), float(upZ) };
    float side[3];

    normalize(forward);
    cross(forward, up, side);
    normalize(side);
    cross(side, forward, up);

    Matrix rotation = identity();
    for (int i = 0; i < 3; ++i) {
        rotation[i * 4 + 0] = side[i];
        rotation[i * 4 + 1] = up[i];
        rotation[i * 4 + 2] = -forward[i];
    }
    Matrix translation = identity();
    translation[12] = -eyeX;
    translation[13] = -eyeY;
    translation[14] = -eyeZ;
    return multiply(rotation, translation);
}

void ProfileImageProjector::setPerspective(
    double fovyDegrees, double aspect, double zNear, double zFar)
{
    m_projection = perspectiveMatrix(fovyDegrees, aspect, zNear, zFar);
    updateCombined();
}

void ProfileImageProjector::setLookAt(double eyeX, double eyeY, double eyeZ, double centreX,
    double centreY, double centreZ, double upX, double upY, double upZ)
{
    m_modelView = lookAtMatrix(eyeX, eyeY, eyeZ, centreX, centreY, centreZ, upX, upY, upZ);
    updateCombined();
}

void ProfileImageProjector::updateCombined()
{
    m_combined = multiply(m_projection, m_modelView);
}

ProfileImageProjector::ClipVertex ProfileImageProjector::toClip(double x, double y, double z) const
{
    const Matrix &m = m_combined;
    return { m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
        m[2] * x + m[6] * y + m[10] * z + m[14], m[3] * x + m[7] * y + m[11] * z + m[15] };
}

void ProfileImageProjector::drawPoint(double x, double y, double z, QRgb colour)
{
    if (!m_bits)
        return;
    const ClipVertex v = toClip(x, y, z);
    if (!finite(v.x, v.y, v.z, v.w) || v.w <= 0.0)
        return;
    for (double d : planeDistances(v.x, v.y, v.z, v.w)) {
        if (d < 0.0)
            return;
    }
    const double wx = (v.x / v.w + 1.0) * 0.5 * m_width;
    const double wy = (v.y / v.w + 1.0) * 0.5 * m_height;
    // The fragment of a one-pixel point is the pixel the window position falls in.
    plot(int(std::floor(wx)), int(std::floor(wy)), colour);
}

void ProfileImageProjector::drawLine(
    double x0, double y0, double z0, double x1, double y1, double z1, QRgb colour)
{
    if (!m_bits)
        return;
    const ClipVertex a = toClip(x0, y0, z0);
    const ClipVertex b = toClip(x1, y1, z1);
    if (!finite(a.x, a.y, a.z, a.w) || !finite(b.x, b.y, b.z, b.w))
        return;

    // Parametric clipping against the six planes in homogeneous coordinates, before the
    // divide, so segments crossing the eye plane are cut at the near plane.
    const auto da = planeDistances(a.x, a.y, a.z, a.w);
    const auto db = planeDistances(b.x, b.y, b.z, b.w);
    double tIn = 0.0;
    double tOut = 1.0;
    for (std::size_t i = 0; i < da.size(); ++i) {
        if (da[i] < 0.0 && db[i] < 0.0)
            return;
        if (da[i] < 0.0)
            tIn = std::max(tIn, da[i] / (da[i] - db[i]));
        else if (db[i] < 0.0)
            tOut = std::min(tOut, da[i] / (da[i] - db[i]));
    }
    if (tIn > tOut)
        return;

    auto lerp = [&](double t) {
        return ClipVertex { a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z),
            a.w + t * (b.w - a.w) };
    };
    const ClipVertex p = lerp(tIn);
    const ClipVertex q = lerp(tOut);
    if (p.w <= 0.0 || q.w <= 0.0)
        return; // only a degenerate camera puts a vertex at the clip-space origin

    const double half = 0.5;
    rasterLine((p.x / p.w + 1.0) * half * m_width, (p.y / p.w + 1.0) * half * m_height,
        (q.x / q.w + 1.0) * half * m_width, (q.y / q.w + 1.0) * half * m_height, colour);
}

// One fragment per pixel column (x-major) or row (y-major) whose centre lies in the
// half-open span from the first to the last end point; the other coordinate is sampled at
// that centre, and a sample exactly on a pixel border goes to the lower (left) pixel. This
// follows the diamond-exit rule for one-pixel lines closely enough that grid lines land
// on the same pixels as in OpenGL, and a zero-length segment produces nothing.
void ProfileImageProjector::rasterLine(double wx0, double wy0, double wx1, double wy1, QRgb colour)
{
    const double dx = wx1 - wx0;
    const double dy = wy1 - wy0;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const double s0 = xMajor ? wx0 : wy0;
    const double s1 = xMajor ? wx1 : wy1;
    const double t0 = xMajor ? wy0 : wx0;
    const double slope = (s1 != s0) ? (xMajor ? dy / dx : dx / dy) : 0.0;
    const int limit = xMajor ? m_width : m_height;

    double first;
    double last; // exclusive
    if (s0 <= s1) {
        first = std::ceil(s0 - 0.5);
        last = std::ceil(s1 - 0.5);
    } else {
        first = std::floor(s1 - 0.5) + 1.0;
        last = std::floor(s0 - 0.5) + 1.0;
    }
    first = std::clamp(first, 0.0, double(limit));
    last = std::clamp(last, 0.0, double(limit));

    for (int i = int(first); i < int(last); ++i) {
        const double t = t0 + (i + 0.5 - s0) * slope;
        const int j = int(std::ceil(t)) - 1;
        if (xMajor)
            plot(i, j, colour);
        else
            plot(j, i, colour);
    }
}

void ProfileImageProjector::plot(int column, int rowFromBottom, QRgb colour)
{
    if (column < 0 || column >= m_width || rowFromBottom < 0 || rowFromBottom >= m_height)
        return;
    const int row = m_height - 1 - rowFromBottom;
    reinterpret_cast<QRgb *>(m_bits + row * m_bytesPerLine)[column] = colour;
}
