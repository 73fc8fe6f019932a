#include "engine/render/ProfileImageRenderer.h"

#include "engine/render/JpegWriter.h"
#include "engine/render/ProfileImageProjector.h"
#include "foundation/LoggingCategories.h"

#include <QDir>

namespace {

constexpr QRgb clearColour = 0xffffffff;
constexpr QRgb gridColour = 0xffcccccc; // 0.8 grey
constexpr QRgb pointColour = 0xff0000ff;

// Camera lens: 40 degrees vertical, 0.364 is the tangent of half of it.
constexpr double fieldOfView = 40.0;
constexpr double aspect = 1.333;
constexpr double nearPlane = 1.0;
constexpr double farPlane = 30000.0;
constexpr double halfFieldTangent = 0.364;

// Side view needs more than this many left frames, the top view at least one.
constexpr std::size_t minimumSideFrames = 6;

void drawGrid(ProfileImageProjector &projector)
{
    // Ground plane y = 0: 60 lines along the lane, 200 across it, 100 mm apart.
    for (int i = -30; i < 30; ++i)
        projector.drawLine(100.0 * i, 0.0, -10000.0, 100.0 * i, 0.0, 10000.0, gridColour);
    for (int i = -100; i < 100; ++i)
        projector.drawLine(-3000.0, 0.0, 100.0 * i, 3000.0, 0.0, 100.0 * i, gridColour);
}

void drawFrames(ProfileImageProjector &projector, const std::vector<ScanFrame> &frames, float mid)
{
    for (const ScanFrame &frame : frames) {
        const float z = float(frame.distance) - mid;
        for (const PlanePoint &point : frame.points)
            projector.drawPoint(point.x, point.y, z, pointColour);
    }
}

} // namespace

QImage ProfileImageRenderer::renderView(const Passage &p, bool image1)
{
    QImage image(imageWidth, imageHeight, QImage::Format_RGB32);
    if (image.isNull()) {
        qCWarning(lcRender) << "no memory for a profile image";
        return image;
    }
    image.fill(clearColour);

    const bool drawn = image1 ? p.left.size() >= minimumSideFrames : !p.left.empty();
    if (!drawn) {
        qCDebug(lcRender) << "view" << (image1 ? 1 : 2) << "left blank," << p.left.size()
                          << "left frames";
        return image;
    }

    ProfileImageProjector projector(image);
    projector.setPerspective(fieldOfView, aspect, nearPlane, farPlane);
    const double length = p.length;
    const double height = p.height;
    if (image1) {
        // From the side, far enough for the whole length; a negative length (receding
        // vehicle) puts the camera on the other side.
        projector.setLookAt(
            0.45 * length / halfFieldTangent, height, 0.0, 0.0, height / 2, 0.0, 0.0, 1.0, 0.0);
    } else {
        projector.setLookAt(
            0.0, 0.5 * length / halfFieldTangent, 0.0, 0.0, height / 2, 0.0, -1.0, 0.0, 0.0);
    }

    // Centre the passage on z = 0 by the travel of the left frames.
    const float first = float(p.left.front().distance);
    const float last = float(p.left.back().distance);
    const float mid = last + (first - last) / 2;

    drawGrid(projector);
    drawFrames(projector, p.left, mid);
    drawFrames(projector, p.right, mid);
    return image;
}

QString ProfileImageRenderer::fileName(const Passage &p, bool image1)
{
    return p.imageName + (image1 ? QStringLiteral("_1.jpg") : QStringLiteral("_2.jpg"));
}

bool ProfileImageRenderer::RenderProfileImages(const Passage &p, bool image1, const QString &folder)
{
    const QImage image = renderView(p, image1);
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        qCWarning(lcRender) << "cannot create the profile image folder" << folder;

    const QString path = folder + QLatin1Char('/') + fileName(p, image1);
    if (!JpegWriter::write(image, path))
        qCWarning(lcRender) << "profile image not stored:" << path;
    else
        qCDebug(lcRender) << "profile image stored:" << path;
    return true;
}
