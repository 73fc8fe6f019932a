#include "station/SystemSettingPanel.h"

#include "foundation/UserSettings.h"
#include "ui_SystemSettingPanel.h"

SystemSettingPanel::SystemSettingPanel(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::SystemSettingPanel>())
{
    ui->setupUi(this);
}

SystemSettingPanel::~SystemSettingPanel() = default;

QPushButton *SystemSettingPanel::backButton() const
{
    return ui->pb_SystemSettingBack;
}

void SystemSettingPanel::showOptions(bool autoCheck, int measureMethod)
{
    ui->cb_AutoCheck->setChecked(autoCheck);
    (measureMethod == 2 ? ui->rb_MeasureMethod2 : ui->rb_MeasureMethod1)->setChecked(true);
    connect(ui->cb_AutoCheck, &QCheckBox::toggled, this, &SystemSettingPanel::setAutoCheck,
        Qt::UniqueConnection);
    connect(ui->rb_MeasureMethod1, &QRadioButton::toggled, this,
        &SystemSettingPanel::setMeasureMethod, Qt::UniqueConnection);
}

void SystemSettingPanel::setAutoCheck(bool on)
{
    UserSettings::setValue(QStringLiteral("V1.0/AutoCheck"), on ? "1" : "0");
    emit autoCheckChanged(on);
}

void SystemSettingPanel::setMeasureMethod()
{
    UserSettings::setValue(
        QStringLiteral("V1.0/MeasureMethod"), ui->rb_MeasureMethod2->isChecked() ? "2" : "1");
}
