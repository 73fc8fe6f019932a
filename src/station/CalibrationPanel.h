#pragma once

#include <QWidget>

#include <memory>

class GLWidgetCalibration;
class QPushButton;

namespace Ui {
class CalibrationPanel;
}

// The calibration page: the calibration view `widget_2D`, its scanner-mode
// buttons and the spin boxes of the scanner calibration (the window wires them).
class CalibrationPanel : public QWidget
{
    Q_OBJECT

public:
    explicit CalibrationPanel(QWidget *parent = nullptr);
    ~CalibrationPanel() override;

    bool isCalibrationPaused() const { return paused; }
    QPushButton *backButton() const;
    // The calibration view `widget_2D`; nullptr without an OpenGL context.
    GLWidgetCalibration *view() const;

public slots:
    // The view's paused flag follows `tb_StartCalibration`.
    void StartCalibration();

private:
    std::unique_ptr<Ui::CalibrationPanel> ui;
    GLWidgetCalibration *m_view = nullptr;
    bool paused = false;
};
