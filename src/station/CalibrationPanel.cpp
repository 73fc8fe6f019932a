#include "station/CalibrationPanel.h"

#include "ui_CalibrationPanel.h"

CalibrationPanel::CalibrationPanel(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CalibrationPanel>())
{
    ui->setupUi(this);
    connect(
        ui->tb_StartCalibration, &QToolButton::clicked, this, &CalibrationPanel::StartCalibration);
}

CalibrationPanel::~CalibrationPanel() = default;

QPushButton *CalibrationPanel::backButton() const
{
    return ui->pb_CalibrationBack;
}

void CalibrationPanel::StartCalibration()
{
    paused = ui->tb_StartCalibration->isChecked();
    ui->tb_StartCalibration->setText(
        paused ? QStringLiteral("暂停雷达") : QStringLiteral("启动雷达"));
}
