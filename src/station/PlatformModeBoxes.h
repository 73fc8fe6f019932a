#pragma once

#include <QObject>

class SystemSettingPanel;

namespace Ui {
class NoFramMain;
}

// The two mode boxes of the settings page, platform network and command file:
// they exclude each other when switched on, and in platform network mode the
// owner and the reference values come from the platform, not the operator.
class PlatformModeBoxes : public QObject
{
    Q_OBJECT

public:
    PlatformModeBoxes(Ui::NoFramMain *ui, SystemSettingPanel *systemSetting, QObject *parent);

    // Shows the stored modes in the boxes and wires them.
    void setUpPlatformModes();
    // The fields the platform fills are not the operator's to edit.
    void disablePlatformFields();

    static bool commandFileMode();
    static bool platformMode();

public slots:
    void ConnectNetChecked(bool b);
    void CommandNetChecked(bool b);

private:
    Ui::NoFramMain *ui;
    SystemSettingPanel *m_systemSetting;
};
