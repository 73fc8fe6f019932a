/*
 * Builds the calibration page from its designer form, swaps in the OpenGL calibration view, and
 * wires the start toggle, a poll timer and the event-log button. While the start button is
 * checked, m_liveTimer calls pollLiveProfiles every LivePollMs. Each poll asks the injected source
 * for profiles and hands them to the view, or clears the view and shows a notice when the system
 * is not running. The event counters label is refreshed when the page is shown and again whenever
 * an event log dialog finishes. m_view can be null, so every use checks it first.
 */
#include "station/CalibrationPanel.h"

#include "records/EventCounters.h"
#include "station/EventLogDialog.h"
#include "station/widgets/GLWidgetCalibration.h"
#include "station/widgets/OpenGLProbe.h"
#include "ui_CalibrationPanel.h"

#include <QGridLayout>
#include <QPushButton>

CalibrationPanel::CalibrationPanel(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CalibrationPanel>())
{
    ui->setupUi(this);
    // The calibration view needs an OpenGL context; without one its placeholder stays.
    m_view = OpenGLProbe::replacePlaceholder<GLWidgetCalibration>(ui->widget_2D);
    connect(
        ui->tb_StartCalibration, &QToolButton::clicked, this, &CalibrationPanel::StartCalibration);
    m_liveTimer.setInterval(LivePollMs);
    connect(&m_liveTimer, &QTimer::timeout, this, &CalibrationPanel::pollLiveProfiles);
    connect(ui->pb_EventLog, &QPushButton::clicked, this, &CalibrationPanel::openEventLog);
    // The reference-vehicle check sits with the scanner controls.
    m_referenceCheck = new QPushButton(QStringLiteral("参考车检查"), this);
    m_referenceCheck->setObjectName(QStringLiteral("pb_ReferenceCheck"));
    // The button goes in a new last row, column 0, only when the start button's parent uses a grid
    // layout; otherwise it stays an unplaced child of the page.
    if (auto *grid = qobject_cast<QGridLayout *>(ui->tb_StartCalibration->parentWidget()->layout()))
        grid->addWidget(m_referenceCheck, grid->rowCount(), 0);
}

void CalibrationPanel::showEventCounters()
{
    ui->lb_EventCounters->setText(EventCounters::current().text());
}

void CalibrationPanel::showEvent(QShowEvent *event)
{
    showEventCounters();
    QWidget::showEvent(event);
}

EventLogDialog *CalibrationPanel::openEventLog()
{
    auto *dialog = new EventLogDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Refreshing on finished makes the counters label match the database as it is after the dialog
    // closes.
    connect(dialog, &QDialog::finished, this, &CalibrationPanel::showEventCounters);
    dialog->open();
    return dialog;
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
    // paused takes the button's checked state, so it is true exactly while the live timer runs.
    paused = ui->tb_StartCalibration->isChecked();
    if (m_view)
        m_view->setPaused(paused);
    ui->tb_StartCalibration->setText(
        paused ? QStringLiteral("暂停雷达") : QStringLiteral("启动雷达"));
    // Pressed, the view shows the scanners' live profiles; released, it keeps
    // the last ones for a closer look.
    if (ui->tb_StartCalibration->isChecked()) {
        m_liveTimer.start();
        // An immediate poll shows profiles at once instead of after the first 100 ms tick.
        pollLiveProfiles();
    } else {
        m_liveTimer.stop();
        // Only the label is cleared; the view keeps the last profiles it was given.
        showLiveText({});
    }
}

// The page slides off the window's bottom edge when it is closed.
bool CalibrationPanel::onScreen() const
{
    const QWidget *window = parentWidget();
    // With a 800 px high window, y 300 is below 400 and counts as on screen; once slid to y 700 it
    // does not.
    return isVisible() && (!window || y() < window->height() / 2);
}

void CalibrationPanel::pollLiveProfiles()
{
    // Without a source, or off screen, a tick does nothing but the timer keeps running.
    if (!m_liveSource || !onScreen())
        return;
    const LiveProfiles live = m_liveSource();
    if (!live.running) {
        showLiveText(QStringLiteral("系统未启动，没有雷达数据：请先在主界面点击“系统启动”。"));
        if (m_view)
            m_view->clearLiveProfiles();
        return;
    }
    showLiveText(QStringLiteral("显示雷达实时轮廓"));
    if (m_view)
        m_view->setLiveProfiles(live.left, live.right, live.front);
}

void CalibrationPanel::showLiveText(const QString &text)
{
    ui->lb_CalibrationLive->setText(text);
}
