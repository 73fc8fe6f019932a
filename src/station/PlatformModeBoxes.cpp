/*
 * Keeps the platform network and command file checkboxes of the settings page in step with the
 * stored options. setUpPlatformModes shows the stored flags, wires each box's toggled signal to
 * its slot, and disables the fields the platform fills when platform mode is on. Each slot checks
 * the administrator right, stores the change through PlatformModes, and unchecks the other box
 * when its own is switched on.
 */
#include "station/PlatformModeBoxes.h"

#include "foundation/UserSettings.h"
#include "platform/PlatformModes.h"
#include "records/AdminRights.h"
#include "station/SystemSettingPanel.h"
#include "ui_NoFramMain.h"

#include <QCheckBox>
#include <QLineEdit>

PlatformModeBoxes::PlatformModeBoxes(
    Ui::NoFramMain *ui, SystemSettingPanel *systemSetting, QObject *parent)
    : QObject(parent)
    , ui(ui)
    , m_systemSetting(systemSetting)
{ }

bool PlatformModeBoxes::commandFileMode()
{
    return UserSettings::optionFlag("V1.0/CommandNetmode");
}

bool PlatformModeBoxes::platformMode()
{
    return UserSettings::optionFlag("V1.0/ConnectNetmode");
}

// The two mode boxes exclude each other when switched on; both may start
// checked from the settings.
void PlatformModeBoxes::ConnectNetChecked(bool b)
{
    if (!AdminRights::allows("ConnectNetChecked"))
        return;
    PlatformModes::ConnectNetChecked(b);
    if (b) {
        // Unchecking the other box fires its toggled signal, which runs CommandNetChecked with
        // false and stores that mode as off.
        if (auto *commandFile = m_systemSetting->findChild<QCheckBox *>("cb_CommandFileMode"))
            commandFile->setChecked(false);
    }
}

void PlatformModeBoxes::CommandNetChecked(bool b)
{
    if (!AdminRights::allows("CommandNetChecked"))
        return;
    PlatformModes::CommandNetChecked(b);
    if (b) {
        if (auto *platform = m_systemSetting->findChild<QCheckBox *>("cb_ConnectNet"))
            platform->setChecked(false);
    }
}

void PlatformModeBoxes::setUpPlatformModes()
{
    auto *platform = m_systemSetting->findChild<QCheckBox *>("cb_ConnectNet");
    auto *commandFile = m_systemSetting->findChild<QCheckBox *>("cb_CommandFileMode");
    if (platform) {
        // The box is checked before its slot is connected, so showing the stored state neither
        // stores it again nor unchecks the other box.
        platform->setChecked(platformMode());
        connect(platform, &QCheckBox::toggled, this, &PlatformModeBoxes::ConnectNetChecked);
    }
    if (commandFile) {
        commandFile->setChecked(commandFileMode());
        connect(commandFile, &QCheckBox::toggled, this, &PlatformModeBoxes::CommandNetChecked);
    }
    // The stored flag is read again here, not the box, so a box that findChild did not locate does
    // not matter.
    if (platformMode())
        disablePlatformFields();
}

// In platform network mode the owner and the reference values come from the
// platform.
void PlatformModeBoxes::disablePlatformFields()
{
    for (QLineEdit *field :
        { ui->le_VehicleOwner, ui->le_length, ui->le_width, ui->le_height, ui->le_CargoboxLength,
            ui->le_CargoboxWidth, ui->le_CargoboxHeight, ui->le_LeftFender, ui->le_RightFender,
            ui->le_AxisDis1, ui->le_AxisDis2, ui->le_AxisDis3, ui->le_AxisDis4 })
        field->setEnabled(false);
}
