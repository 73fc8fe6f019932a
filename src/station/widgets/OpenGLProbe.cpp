/*
 * Tells, once per process, whether a context can be created on this display and made current on an
 * offscreen surface, and logs the reason when either step fails. The answer sits in a
 * function-local static computed at the first call made after the application exists. Calls before
 * that return false and leave the static uncomputed.
 */
#include "station/widgets/OpenGLProbe.h"

#include "foundation/LoggingCategories.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

bool OpenGLProbe::available()
{
    // The views need the application's platform; before it there is nothing to ask.
    if (!QGuiApplication::instance())
        return false;
    static const bool result = [] {
        QOpenGLContext context;
        if (!context.create()) {
            qCWarning(lcRender) << "no OpenGL context on this display: the 3D and calibration "
                                   "views stay empty";
            return false;
        }
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        const bool current = surface.isValid() && context.makeCurrent(&surface);
        if (current)
            context.doneCurrent();
        else
            qCWarning(lcRender) << "the OpenGL context cannot be made current: the 3D and "
                                   "calibration views stay empty";
        return current;
    }();
    return result;
}
