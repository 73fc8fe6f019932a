#include "station/SystemSettingPanel.h"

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
