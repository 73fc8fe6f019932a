#pragma once

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QString>

#include <string>

#include <gtest/gtest.h>

namespace widgettest {

inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "station_tests";
    static char *argv[] = { name, nullptr };
    new QApplication(argc, argv);
}

// Whether this platform can give the views an OpenGL context (the offscreen
// platform cannot; Xvfb with Mesa can).
inline bool openGLAvailable()
{
    ensureApplication();
    static const bool available = [] {
        QOpenGLContext context;
        if (!context.create())
            return false;
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        const bool current = surface.isValid() && context.makeCurrent(&surface);
        if (current)
            context.doneCurrent();
        return current;
    }();
    return available;
}

// Under the Xvfb run of the OpenGL tests a missing context is a failure, not a skip.
inline bool openGLRequired()
{
    return qEnvironmentVariableIsSet("GANTRIX_REQUIRE_GL");
}

// Saves a picture for a person to look at when GANTRIX_SCREENSHOT_DIR names a folder.
inline void saveScreenshot(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("GANTRIX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    image.save(QDir(dir).filePath(name + ".png"));
}

// Looks for a pixel matching pred within radius pixels of (x, y).
template <typename Pred> bool pixelNear(const QImage &image, int x, int y, int radius, Pred pred)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = x + dx;
            const int py = y + dy;
            if (px < 0 || py < 0 || px >= image.width() || py >= image.height())
                continue;
            if (pred(image.pixelColor(px, py)))
                return true;
        }
    return false;
}

// The pixels around (x, y), for failure messages.
inline std::string describeAround(const QImage &image, int x, int y, int radius)
{
    std::string out;
    for (int py = y - radius; py <= y + radius; ++py) {
        out += "\n";
        for (int px = x - radius; px <= x + radius; ++px) {
            if (px < 0 || py < 0 || px >= image.width() || py >= image.height())
                continue;
            out += QColor(image.pixel(px, py)).name().toStdString() + " ";
        }
    }
    return out;
}

inline bool isBlack(const QColor &c)
{
    return c.red() < 8 && c.green() < 8 && c.blue() < 8;
}

} // namespace widgettest

#define REQUIRE_OPENGL()                                                                           \
    do {                                                                                           \
        if (!widgettest::openGLAvailable()) {                                                      \
            if (widgettest::openGLRequired())                                                      \
                FAIL() << "no OpenGL context on this display";                                     \
            GTEST_SKIP() << "no OpenGL context on this platform (run under xvfb-run)";             \
        }                                                                                          \
    } while (false)
