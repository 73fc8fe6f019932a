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
    return m_view;
}

void CalibrationPanel::setSideSetting()
{
    if (!m_view)
        return;
    const bool side = ui->rb_SideScanner->isChecked();
    m_view->setSideMode(side);
    m_view->setZoom(side ? 6.0f : 80.0f);
}

void CalibrationPanel::setFrontSetting()
{
    if (!m_view)
        return;
    const bool side = ui->rb_SideScanner->isChecked();
    m_view->setSideMode(side);
    if (side) {
        m_view->setZoom(6.0f);
        return;
    }
    // The view holds the front start distance the settings pass it.
    const int metres = int(m_view->frontStart()) / 1000;
    m_view->setZoom(float(metres + 1));
    m_view->setPanX((metres + 1) * 500.0 - 500.0);
}

void CalibrationPanel::StartCalibration()
{
    paused = ui->tb_StartCalibration->isChecked();
    if (m_view)
        m_view->setPaused(paused);
    ui->tb_StartCalibration->setText(
        paused ? QStringLiteral("暂停雷达") : QStringLiteral("启动雷达"));
}
