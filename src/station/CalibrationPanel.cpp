#include "station/CalibrationPanel.h"

#include "station/widgets/GLWidgetCalibration.h"
#include "station/widgets/OpenGLProbe.h"
#include "ui_CalibrationPanel.h"

CalibrationPanel::CalibrationPanel(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CalibrationPanel>())
{
    ui->setupUi(this);
    // The calibration view needs an OpenGL context; without one its placeholder stays.
    m_view = OpenGLProbe::replacePlaceholder<GLWidgetCalibration>(ui->widget_2D);
    connect(
        ui->tb_StartCalibration, &QToolButton::clicked, this, &CalibrationPanel::StartCalibration);
}

CalibrationPanel::~CalibrationPanel() = default;

QPushButton *CalibrationPanel::backButton() const
{
    return ui->pb_CalibrationBack;
}

GLWidgetCalibration *CalibrationPanel::view() const
{
    return m_view;
}

void CalibrationPanel::StartCalibration()
{
    paused = ui->tb_StartCalibration->isChecked();
    if (m_view)
        m_view->setPaused(paused);
    ui->tb_StartCalibration->setText(
        paused ? QStringLiteral("暂停雷达") : QStringLiteral("启动雷达"));
}
