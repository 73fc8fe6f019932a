#pragma once

#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class EventLogDialog;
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

    // The scanners' live profiles (see GLWidgetCalibration::setLiveProfiles).
    struct LiveProfiles {
        bool running = false; // the system is started: the scanners send
        std::vector<QPointF> left, right, front;
    };
    static constexpr int LivePollMs = 100;

    bool isCalibrationPaused() const { return paused; }
    // While "启动雷达" is pressed and the page is on screen, the page asks the
    // source for the live profiles every LivePollMs and draws them.
    void setLiveSource(std::function<LiveProfiles()> source) { m_liveSource = std::move(source); }
    bool isLive() const { return m_liveTimer.isActive(); }
    // One poll of the live profiles, as the timer does it.
    void pollLiveProfiles();
    QPushButton *backButton() const;
    // "参考车检查": opens the reference-vehicle check (the window wires it).
    QPushButton *referenceCheckButton() const { return m_referenceCheck; }
    // The calibration view `widget_2D`; nullptr without an OpenGL context.
    GLWidgetCalibration *view() const;

    // Shows the event counters of the local database in `lb_EventCounters`.
    void showEventCounters();
    // Opens the event log with its check (`pb_EventLog`); the dialog closes
    // itself and is deleted when closed.
    EventLogDialog *openEventLog();

public slots:
    // The view's paused flag follows `tb_StartCalibration`.
    void StartCalibration();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::CalibrationPanel> ui;
    bool onScreen() const;
    void showLiveText(const QString &text);

    GLWidgetCalibration *m_view = nullptr;
    QPushButton *m_referenceCheck = nullptr;
    bool paused = false;
    QTimer m_liveTimer;
    std::function<LiveProfiles()> m_liveSource;
};
