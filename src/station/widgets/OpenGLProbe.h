#pragma once

#include <QWidget>

// Whether this display can give the OpenGL views a context. Platforms without
// one (the offscreen platform, a remote session without GLX) keep the plain
// placeholders of the views in the windows instead.
class OpenGLProbe
{
public:
    // Asked once per process: creates a context and makes it current on an
    // offscreen surface.
    static bool available();

    // Puts a new View where the placeholder sits (same parent, name, geometry
    // and stacking), deletes the placeholder and points it at the view.
    // Without an OpenGL context the placeholder stays and nullptr comes back.
    template <class View> static View *replacePlaceholder(QWidget *&placeholder)
    {
        if (!placeholder || !available())
            return nullptr;
        auto *view = new View(placeholder->parentWidget());
        view->setObjectName(placeholder->objectName());
        view->setGeometry(placeholder->geometry());
        view->stackUnder(placeholder);
        view->setHidden(placeholder->isHidden());
        delete placeholder;
        placeholder = view;
        return view;
    }
};
