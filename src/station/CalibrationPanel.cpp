#include "station/CalibrationPanel.h"

#include "ui_CalibrationPanel.h"

CalibrationPanel::CalibrationPanel(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CalibrationPanel>())
{
    ui->setupUi(this);
    connect(
        ui->tb_StartCalibration, &QToolButton::clicked, this, &CalibrationPanel::StartCalibration);
    connect(ui->rb_SideScanner, &QRadioButton::toggled, this, &CalibrationPanel::setSideSetting);
    connect(ui->rb_FrontScanner, &QRadioButton::toggled, this, &CalibrationPanel::setFrontSetting);
}

CalibrationPanel::~CalibrationPanel() = default;

QPushButton *CalibrationPanel::backButton() const
{
    return ui->pb_CalibrationBack;
}

GLWidgetCalibration *CalibrationPanel::view() const
{
    return ui->widget_2D;
}

void CalibrationPanel::setSideSetting()
{
    const bool side = ui->rb_SideScanner->isChecked();
    ui->widget_2D->setSideMode(side);
    ui->widget_2D->setZoom(side ? 6.0f : 80.0f);
}

void CalibrationPanel::setFrontSetting()
{
    const bool side = ui->rb_SideScanner->isChecked();
    ui->widget_2D->setSideMode(side);
    if (side) {
        ui->widget_2D->setZoom(6.0f);
        return;
    }
    // The view holds the front start distance the settings pass it.
    const int metres = int(ui->widget_2D->frontStart()) / 1000;
    ui->widget_2D->setZoom(float(metres + 1));
    ui->widget_2D->setPanX((metres + 1) * 500.0 - 500.0);
}

void CalibrationPanel::StartCalibration()
{
    paused = ui->tb_StartCalibration->isChecked();
    ui->widget_2D->setPaused(paused);
    ui->tb_StartCalibration->setText(
        paused ? QStringLiteral("暂停雷达") : QStringLiteral("启动雷达"));
}
