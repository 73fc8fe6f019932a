#pragma once

#include <QMetaType>
#include <QString>

// A message box the platform link asks the window to show. The window decides
// how: modal boxes in local control mode; in remote-control mode only the
// messages marked shownInRemoteControl.
struct PlatformMessage {
    enum class Icon { Information, Warning, Critical };

    Icon icon = Icon::Information;
    QString title;
    QString text;
    // True: the main window is the box's parent; false: a box without parent.
    bool onMainWindow = false;
    bool shownInRemoteControl = false;
};

Q_DECLARE_METATYPE(PlatformMessage)
