#include "station/NoFramMain.h"

#include "acquisition/ROD4Scanner.h"
#include "acquisition/ROD4ScannerFront.h"
#include "acquisition/leuze/LinkNotifier.h"
#include "acquisition/serial/AxleSensor.h"
#include "acquisition/serial/LightCurtainReader.h"
#include "acquisition/serial/OdsReader.h"
#include "acquisition/serial/WeighingUnit.h"
#include "engine/DeviceSupervisor.h"
#include "foundation/LoggingCategories.h"
#include "foundation/StationPaths.h"
#include "foundation/StationSettings.h"
#include "foundation/UserDefaults.h"
#include "foundation/UserSettings.h"
#include "platform/CommandFile.h"
#include "platform/PlatformMessage.h"
#include "platform/PlatformModes.h"
#include "records/AdminRights.h"
#include "records/DailySerialCounter.h"
#include "records/LoginSession.h"
#include "records/PlainMessageBox.h"
#include "records/SeedPasswordReminder.h"
#include "station/AuxiliaryDevices.h"
#include "station/AxleEvaluation.h"
#include "station/CalibrationPanel.h"
#include "station/ChangeUserPanel.h"
#include "station/JobFieldLimits.h"
#include "station/LedSign.h"
#include "station/MissingFieldMarks.h"
#include "station/NumericSettings.h"
#include "station/PanelSlider.h"
#include "station/PlatformLink.h"
#include "station/PlatformModeBoxes.h"
#include "station/PrintPreviewPanel.h"
#include "station/RemoteControl.h"
#include "station/RemoteControlProtocol.h"
#include "station/ReportPages.h"
#include "station/ReportQueryPanel.h"
#include "station/ResultDisplay.h"
#include "station/SettingsEditors.h"
#include "station/StationCameras.h"
#include "station/StoredRecordLock.h"
#include "station/SystemSettingPanel.h"
#include "station/UsersPanel.h"
#include "station/VehicleCategoryModel.h"
#include "station/VehicleTypeRules.h"
#include "station/widgets/GLWidget.h"
#include "station/widgets/GLWidgetCalibration.h"
#include "station/widgets/OpenGLProbe.h"
#include "ui_NoFramMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCompleter>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QMouseEvent>
#include <QMutex>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QStringListModel>
#include <QThread>
#include <QToolButton>
#include <QWindow>

namespace {

QString userOption(const char *key)
{
    const QString name = QString::fromLatin1(key);
    return UserSettings::value(name, UserDefaults::value(name)).toString();
}

bool userFlag(const char *key)
{
    return userOption(key).toInt() != 0;
}

// The station's line code from the first row of table SETTING; empty without one.
QString stationLineCode()
{
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    if (!db.isOpen())
        return {};
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT linecode FROM SETTING")) || !query.next()) {
        qCWarning(lcDatabase) << "no station row in SETTING; serial numbers have no line code";
        return {};
    }
    return query.value(0).toString();
}

} // namespace

NoFramMain::NoFramMain(const QString &operatorName, QWidget *parent)
    : NoFramMain(operatorName, Gantrix::Devices {}, parent)
{ }

NoFramMain::NoFramMain(const QString &operatorName, Gantrix::Devices devices, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::NoFramMain>())
    , m_operatorName(operatorName)
    , m_engine(std::move(devices))
{
    m_left = m_engine.LeftScanner();
    m_right = m_engine.RightScanner();
    m_front = m_engine.FrontScanner();
    // The window owns the station lock the scanner threads share.
    m_engine.SetStationLock(&m_stationLock);
    construct();
}

NoFramMain::~NoFramMain()
{
    // The drivers' threads must not outlive the window they report to.
    if (m_systemStarted)
        m_engine.ShutdownSystem();
}

QString NoFramMain::operatorName() const
{
    return m_operatorName;
}

void NoFramMain::construct()
{
    qRegisterMetaType<std::string>("std::string");
    m_remoteControl = LoginSession::isRemoteControl();
    m_prompts = std::make_unique<OperatorPrompts>(this, m_remoteControl);

    // Numbers stored as text that is no number are put back to their defaults
    // before anything reads them.
    const QStringList repairedSettings = NumericSettings::repairStored();

    // 1. The form, the panels and the chrome.
    ui->setupUi(this);
    // The 3D view needs an OpenGL context; without one its placeholder stays.
    m_view3D = OpenGLProbe::replacePlaceholder<GLWidget>(ui->widget_3D);
    m_chrome = new PanelChrome(this, ui.get());
    connect(m_chrome, &PanelChrome::info, this, &NoFramMain::info);
    m_users = m_chrome->users();
    m_systemSetting = m_chrome->systemSetting();
    m_calibration = m_chrome->calibration();
    m_reportQuery = m_chrome->reportQuery();
    m_printPreview = m_chrome->printPreview();
    m_changeUser = m_chrome->changeUser();
    m_indicators = std::make_unique<StationIndicators>(ui.get());
    m_missingMarks = new MissingFieldMarks(this);
    m_result
        = std::make_unique<ResultPresenter>(this, ui.get(), m_engine, *m_prompts, m_missingMarks);
    connect(m_result.get(), &ResultPresenter::info, this, &NoFramMain::info);
    connect(m_result.get(), &ResultPresenter::statusCodeChanged, this,
        [this](int code) { m_statusCode = code; });
    connect(m_result.get(), &ResultPresenter::resultAnnounced, this, &NoFramMain::signResult);
    connect(m_result.get(), &ResultPresenter::uploadRequested, this, &NoFramMain::uploadToPlatform);
    connect(m_result.get(), &ResultPresenter::resultDatagramRequested, this,
        &NoFramMain::sendResultDatagram);
    connect(m_result.get(), &ResultPresenter::resultDatabaseUpdateRequested, this,
        &NoFramMain::updateResultDatabase);
    m_calibration->setLiveSource([this] { return liveProfiles(); });
    ui->widget_FrontImage->hide();
    ui->widget_RearImage->hide();
    ui->lb_Title->setAttribute(Qt::WA_TransparentForMouseEvents);

    // 2. Frameless window with the station's icon and the operator's name.
    setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
    setWindowIcon(QIcon(QStringLiteral(":/Corvanta/Resources/truck.svg")));
    setWindowTitle(QStringLiteral("车辆外廓尺寸测量系统"));
    ui->le_surveyor->setText(m_operatorName);

    // 3. Vehicle categories from the category table, completed case-insensitively.
    VehicleCategoryModel::attach(ui->cb_VehicleType);

    // 4., 5.
    installValidators();
    m_indicators->setUpGauge();

    // 6., 7. Buttons, the user page, the engine and the scanners.
    wireButtons();
    m_users->setUpUserList(LoginSession::isAdministrator());
    connect(m_users, &UsersPanel::userTableSubmitted, this,
        [this](bool committed) { m_statusCode = committed ? 1 : 4; });
    m_lineCode = stationLineCode();
    m_systemStarted = false;
    m_backgroundReady = false;
    wireEngine();

    // 8. Report query: today.
    m_reportQuery->showDay(QDate::currentDate());

    // 9.-12. Sign, options and cameras.
    signWelcome();
    readOptions();
    m_devices
        = std::make_unique<AuxiliaryDevices>(this, ui.get(), m_systemSetting, m_engine, m_front);
    connect(m_devices.get(), &AuxiliaryDevices::info, this, &NoFramMain::info);
    m_devices->setUpDevices();
    connectCameras();

    // 13.-15. Links to the line.
    m_platformLink = new PlatformLink(ui.get(), m_operatorName, this);
    connect(m_platformLink, &PlatformLink::message, this, &NoFramMain::showPlatformMessage);
    m_remote = new RemoteControl(*this, ui.get(), m_engine, m_platformLink);
    connect(m_platformLink, &PlatformLink::callEnded, m_remote,
        &RemoteControl::readPendingDatagrams, Qt::QueuedConnection);
    m_modes = new PlatformModeBoxes(ui.get(), m_systemSetting, this);
    m_modes->setUpPlatformModes();
    if (m_remoteControl)
        m_remote->start();

    // 17. Command-file cycle.
    m_autoCheckTimer.setInterval(500);
    m_autoCheckBusy = false;
    connect(&m_autoCheckTimer, &QTimer::timeout, this, &NoFramMain::AutoCheckTimer);
    m_settings = new SettingsEditors(this, m_engine, m_systemSetting, m_calibration);
    connect(m_settings, &SettingsEditors::lineCodeChanged, this,
        [this](const QString &lineCode) { m_lineCode = lineCode; });
    m_settings->setUp();
    if (!repairedSettings.isEmpty()) {
        m_engine.SetLimitVelocity(
            StationSettings::value(QStringLiteral("LED/LimitVelocity"), "1389").toFloat());
        QTimer::singleShot(0, this, [this, repairedSettings] {
            info(NumericSettings::repairedInfo(repairedSettings));
            m_prompts->informLocal(
                QStringLiteral("提示"), NumericSettings::repairedNotice(repairedSettings));
        });
    }

    // 18.
    ui->cb_StartAxis->hide();
    ui->label_StartEndAxis->hide();
    ui->tb_TestOffline->hide();
    m_offlineTest = false;

    // The stopped state.
    m_indicators->setAllLamps(StationIndicators::Red);
    showStartedButtons(false);
    m_indicators->setBackgroundIcon(false);
    ui->tb_Start->setEnabled(false);
    ui->tb_save->setEnabled(false);
    ui->tb_print->setEnabled(false);
    resize(1280, 720);
    // An administrator is told which accounts still have the seed password.
    if (const QString reminder = SeedPasswordReminder::forCurrentUser(); !reminder.isEmpty())
        info(reminder);
}

void NoFramMain::installValidators()
{
    auto *digits = new QRegularExpressionValidator(QRegularExpression("[0-9]{1,6}"), this);
    for (QLineEdit *field : { ui->le_length, ui->le_width, ui->le_height, ui->le_CargoboxLength,
             ui->le_CargoboxWidth, ui->le_LeftFender, ui->le_RightFender, ui->le_TotalWeight,
             ui->le_AxisDis1, ui->le_AxisDis2, ui->le_AxisDis3, ui->le_AxisDis4, ui->le_length_m,
             ui->le_width_m, ui->le_height_m })
        field->setValidator(digits);
    JobFieldLimits::apply(this);
}

void NoFramMain::wireButtons()
{
    connect(ui->tb_minum, &QToolButton::clicked, this, &QWidget::showMinimized);
    connect(ui->tb_close, &QToolButton::clicked, this, &NoFramMain::ExitSystem);
    connect(ui->tb_Exit, &QToolButton::clicked, this, &NoFramMain::ExitSystem);
    connect(ui->tb_SystemInit, &QToolButton::clicked, this, &NoFramMain::CvSystemInit);
    connect(
        ui->tb_BuildBackground, &QToolButton::clicked, this, &NoFramMain::CvSystemBuildBackground);
    connect(ui->tb_next, &QToolButton::clicked, this, &NoFramMain::NewMeasurement);
    connect(ui->tb_Start, &QToolButton::clicked, this, &NoFramMain::StartMeasure);
    connect(ui->tb_TestOffline, &QToolButton::clicked, this, &NoFramMain::OfflineTest);
    connect(ui->tb_save, &QToolButton::clicked, this, &NoFramMain::savedata);
    connect(ui->tb_print, &QToolButton::clicked, this, &NoFramMain::printHtml);
    connect(ui->tb_QueryVehicleInfo, &QToolButton::clicked, this, &NoFramMain::QueryVehicleInfo);
    connect(ui->cb_VehicleType, &QComboBox::editTextChanged, this, &NoFramMain::VehicleTypeChange);

    connect(ui->pb_widget_3DMax, &QPushButton::clicked, this, &NoFramMain::widget3DResize);
    connect(ui->cb_3d2d, &QCheckBox::toggled, this, &NoFramMain::Change3D2D);
    connect(ui->pb_widget_3DFrontView, &QPushButton::clicked, this, &NoFramMain::widget3DFrontView);
    connect(ui->pb_widget_3DMaxTopView, &QPushButton::clicked, this, &NoFramMain::widget3DTopView);
    connect(
        ui->pb_widget_3DMaxLeftView, &QPushButton::clicked, this, &NoFramMain::widget3DLeftView);

    connect(ui->tb_UserManagement, &QToolButton::clicked, this, &NoFramMain::widgetUsersInOut);
    connect(
        ui->tb_SystemSetting, &QToolButton::clicked, this, &NoFramMain::widgetSystemSettingInOut);
    connect(ui->tb_ReportQuery, &QToolButton::clicked, this, &NoFramMain::widgetReportQueryInOut);
    connect(ui->tb_Preview, &QToolButton::clicked, this, &NoFramMain::widgetPrintPreviewInOut);
    connect(ui->tb_Aid, &QToolButton::clicked, this, &NoFramMain::widgetCalibrationInOut);
    connect(m_changeUser->cancelButton(), &QPushButton::clicked, this,
        &NoFramMain::widgetChangeUserInOut);
    connect(m_changeUser->loginButton(), &QPushButton::clicked, this, &NoFramMain::ChangeUserLogin);
    connect(m_printPreview->printButton(), &QPushButton::clicked, this, &NoFramMain::printHtml);
    connect(m_printPreview->closeButton(), &QPushButton::clicked, this, &NoFramMain::PreviewClose);
    connect(m_users->backButton(), &QPushButton::clicked, this, &NoFramMain::widgetUsersInOut);
    connect(m_systemSetting->backButton(), &QPushButton::clicked, this,
        &NoFramMain::widgetSystemSettingInOut);
    connect(m_calibration->backButton(), &QPushButton::clicked, this,
        &NoFramMain::widgetCalibrationInOut);
    connect(m_reportQuery->backButton(), &QPushButton::clicked, this,
        &NoFramMain::widgetReportQueryInOut);
}

// Signals of the drivers inside the engine. A driver without the signal (the
// placeholder drivers) is simply not heard from.
void NoFramMain::connectDeviceSignal(QObject *device, const char *signal, const char *slot)
{
    if (!device)
        return;
    const QByteArray normalized = QMetaObject::normalizedSignature(signal);
    if (device->metaObject()->indexOfSignal(normalized.constData()) < 0) {
        qCDebug(lcStation) << device->metaObject()->className() << "has no signal" << normalized;
        return;
    }
    connect(device, QByteArray("2" + normalized).constData(), this,
        QByteArray("1" + QMetaObject::normalizedSignature(slot)).constData());
}

void NoFramMain::wireEngine()
{
    // Emitted on the acquisition threads: delivered queued into this thread.
    connect(&m_engine, &Gantrix::ScanComplete, this, &NoFramMain::ScanComplete);
    connect(&m_engine, &Gantrix::Processing, this, &NoFramMain::Processing);
    connect(&m_engine, &Gantrix::FileReadFailed, this, &NoFramMain::FileReadFailed);
    connect(
        &m_engine, &Gantrix::VehicleSpeedIsOverSpeed, this, &NoFramMain::VehicleSpeedIsOverSpeed);
    connect(&m_engine, &Gantrix::NoVehicle, this, &NoFramMain::NoVehicle);
    connect(&m_engine, &Gantrix::LaneOccupied, this, &NoFramMain::LaneOccupied);
    connect(&m_engine, &Gantrix::LaneEmpty, this, &NoFramMain::LaneEmpty);
    connect(&m_engine, &Gantrix::VehicleIn, this, &NoFramMain::VehicleIn);
    connect(&m_engine, &Gantrix::VehicleOut, this, &NoFramMain::VehicleOut);
    connect(&m_engine, &Gantrix::NoticeRequested, this, &NoFramMain::EngineNotice);
    connect(&m_engine, &Gantrix::DeviceLost, this, &NoFramMain::DeviceLost);
    connect(&m_engine, &Gantrix::DeviceRestored, this, &NoFramMain::DeviceRestored);
    connect(&m_engine, &Gantrix::DeviceLostInPassage, this, &NoFramMain::DeviceLostInPassage);
    connect(Leuze::LinkNotifier::instance(), &Leuze::LinkNotifier::message, this,
        &NoFramMain::LinkMessage, Qt::QueuedConnection);

    connectDeviceSignal(m_front, "Scanning(int)", "FrontScanning(int)");
    connectDeviceSignal(m_left, "Scanning(int)", "LeftScanning(int)");
    connectDeviceSignal(m_right, "Scanning(int)", "RightScanning(int)");
    connectDeviceSignal(m_front, "Waiting()", "FrontWaiting()");
    connectDeviceSignal(m_left, "Waiting()", "LeftWaiting()");
    connectDeviceSignal(m_right, "Waiting()", "RightWaiting()");
    connectDeviceSignal(m_left, "BackgroundOK()", "LeftBackgroundOk()");
    connectDeviceSignal(m_right, "BackgroundOK()", "RightBackgroundOk()");
    connectDeviceSignal(m_front, "SettingError(int)", "FrontSettingError(int)");
}

void NoFramMain::readOptions()
{
    const bool relative = userOption("V1.0/MeasureMethod").toInt() != 2;
    Q_UNUSED(relative);
    // The axle, pin, fender, cargo-box and weight options with their result
    // rows and ports come with the auxiliary devices.
}

// ---------------------------------------------------------------- helpers

void NoFramMain::info(const QString &text)
{
    qCInfo(lcStation).noquote() << text;
    ui->lb_InfoLabel->setText(text);
    // The label shows one message; its tool tip keeps the last few, newest
    // first, so that notices given together (at start, say) are not lost.
    m_recentInfo.prepend(text);
    while (m_recentInfo.size() > RecentInfoKept)
        m_recentInfo.removeLast();
    ui->lb_InfoLabel->setToolTip(m_recentInfo.join(QLatin1Char('\n')));
}

void NoFramMain::pause(int milliseconds)
{
    if (m_fixedPauses)
        QThread::msleep(milliseconds);
}

int NoFramMain::referenceLength() const
{
    bool ok = false;
    const int length = ui->le_length->text().toInt(&ok);
    return ok && length > 0 ? length : 0;
}

void NoFramMain::showStartedButtons(bool started)
{
    ui->tb_SystemInit->setText(started ? QStringLiteral("系统关闭") : QStringLiteral("系统启动"));
    ui->tb_SystemInit->setIcon(
        QIcon(started ? QStringLiteral(":/Corvanta/Resources/button_turn_off.png")
                      : QStringLiteral(":/Corvanta/Resources/button_turn_on.png")));
    ui->tb_SystemInit->setChecked(started);
    ui->tb_BuildBackground->setEnabled(started);
}

// ---------------------------------------------------------------- system

void NoFramMain::stopSystem()
{
    info(QStringLiteral("系统关闭中..."));
    m_engine.ShutdownSystem();
    pause(1000);
    if (m_engine.Status() == 1) {
        m_indicators->setAllLamps(StationIndicators::Red);
        info(QStringLiteral("系统已关闭！"));
        showStartedButtons(false);
        m_systemStarted = false;
        if (m_sign)
            m_sign->idle();
    } else {
        info(QStringLiteral("系统关闭时遇到问题！"));
    }
}

void NoFramMain::CvSystemInit()
{
    if (m_systemStarted) {
        // A passage being measured is only broken off when the operator says so.
        if (m_engine.Status() == 9
            && !m_prompts->askYesNo(QStringLiteral("请确认"),
                QStringLiteral("系统正在测量，是否结束测量并关闭系统？"))) {
            ui->tb_SystemInit->setChecked(true);
            return;
        }
        stopSystem();
        return;
    }
    info(QStringLiteral("系统启动中..."));
    m_engine.ShutdownSystem();
    // The engine starts again without a background; so does the window.
    m_backgroundReady = m_leftBackgroundOk = m_rightBackgroundOk = false;
    m_indicators->setBackgroundIcon(false);
    m_systemStarted = m_engine.InitSystem();
    if (m_engine.Status() == 3) {
        m_indicators->setAllLamps(StationIndicators::Green);
        info(QStringLiteral("系统启动成功！"));
        showStartedButtons(true);
        return;
    }
    // The lamps show which devices answered; the text names the others and why.
    m_indicators->setLamp(ui->tb_FrontScaner,
        m_engine.FrontConnected() || m_engine.DistanceSensorOpened() ? StationIndicators::Green
                                                                     : StationIndicators::Red);
    m_indicators->setLamp(ui->tb_LeftScaner,
        m_engine.LeftConnected() ? StationIndicators::Green : StationIndicators::Red);
    m_indicators->setLamp(ui->tb_RightScaner,
        m_engine.RightConnected() ? StationIndicators::Green : StationIndicators::Red);
    showStartedButtons(false);
    const QStringList failures = m_engine.StartUpFailures();
    if (failures.isEmpty()) {
        info(QStringLiteral("系统启动遇到问题，请再次尝试启动！"));
        return;
    }
    info(QStringLiteral("系统启动遇到问题（%1），请再次尝试启动！")
             .arg(failures.join(QStringLiteral("；"))));
    m_prompts->informLocal(QStringLiteral("系统启动"),
        QStringLiteral("以下设备未能启动：\n%1").arg(failures.join('\n')));
}

void NoFramMain::DeviceLost(int device, QString reason)
{
    if (QToolButton *lamp = m_indicators->deviceLamp(device))
        m_indicators->setLamp(lamp, StationIndicators::Red);
    qCWarning(lcStation).noquote() << DeviceSupervisor::lostText(device) << reason;
    info(DeviceSupervisor::lostText(device));
    m_statusCode = DeviceFaultStatus;
}

void NoFramMain::DeviceRestored(int device)
{
    if (QToolButton *lamp = m_indicators->deviceLamp(device))
        m_indicators->setLamp(lamp, StationIndicators::Green);
    info(DeviceSupervisor::restoredText(device));
    if (!m_engine.Supervisor().anyLost() && m_statusCode == DeviceFaultStatus)
        m_statusCode = DeviceBackStatus;
}

void NoFramMain::DeviceLostInPassage(int device)
{
    ui->tb_save->setEnabled(false);
    m_indicators->setGauge(0);
    endOfPassageFailed(QStringLiteral("测量未完成（%1连接中断），请重新测量")
                           .arg(DeviceSupervisor::deviceName(device)));
    m_statusCode = DeviceFaultStatus;
}

// What the link layer tells the operator, once per fault: a box in local
// control mode, the status label in remote-control mode.
void NoFramMain::LinkMessage(QString caption, QString text)
{
    if (m_remoteControl)
        info(caption + QStringLiteral("：") + text);
    else
        m_prompts->inform(caption, text);
}

void NoFramMain::CvSystemSystemShutdown()
{
    stopSystem();
    ui->tb_SystemInit->setChecked(false);
    ui->tb_SystemInit->setEnabled(true);
}

void NoFramMain::CvSystemBuildBackground()
{
    if (m_engine.Status() != 3) {
        ui->tb_BuildBackground->setChecked(false);
        return;
    }
    if (m_backgroundReady
        && !m_prompts->askYesNo(
            QStringLiteral("请确认"), QStringLiteral("系统测量环境背景已建立过，是否重新建立？"))) {
        return;
    }
    m_indicators->setBackgroundIcon(false);
    ui->tb_BuildBackground->setChecked(false);
    m_backgroundReady = m_leftBackgroundOk = m_rightBackgroundOk = false;
    info(QStringLiteral("系统正在创建测量环境背景，请稍候..."));
    ui->tb_next->setEnabled(false);
    ui->tb_Start->setEnabled(false);
    m_engine.BuildBackground();
    ui->tb_save->setEnabled(false);
}

void NoFramMain::LeftBackgroundOk()
{
    m_leftBackgroundOk = true;
    m_indicators->setLamp(ui->tb_LeftScaner, StationIndicators::Green);
    backgroundLearned();
}

void NoFramMain::RightBackgroundOk()
{
    m_rightBackgroundOk = true;
    m_indicators->setLamp(ui->tb_RightScaner, StationIndicators::Green);
    backgroundLearned();
}

void NoFramMain::backgroundLearned()
{
    if (!m_leftBackgroundOk || !m_rightBackgroundOk || m_backgroundReady)
        return;
    m_indicators->setBackgroundIcon(true);
    info(QStringLiteral("创建测量环境背景成功..."));
    m_backgroundReady = true;
    ui->tb_next->setEnabled(true);
    ui->tb_Start->setEnabled(true);
    if (m_settings->isAutoCheck()) {
        m_prompts->inform(QStringLiteral("提示"), QStringLiteral("系统开始侦听控制指令"));
        m_autoCheckBusy = false;
        m_autoCheckTimer.start();
    }
}

void NoFramMain::CvSystemReadBackground()
{
    if (m_engine.LoadBackground()) {
        m_indicators->setBackgroundIcon(true);
        info(QStringLiteral("读取测量环境背景成功..."));
        m_backgroundReady = true;
        ui->tb_next->setEnabled(true);
        ui->tb_Start->setEnabled(true);
    } else {
        m_indicators->setBackgroundIcon(false);
        info(QStringLiteral("读取测量环境背景失败，请确认已保存背景数据"));
        m_backgroundReady = false;
    }
}

// ---------------------------------------------------------------- measuring

void NoFramMain::NewMeasurement()
{
    m_result->clearStoredRecord();
    ui->tb_save->setEnabled(false);
    m_indicators->setGauge(0);
    m_devices->freeAxleEvents();

    if (!(m_systemStarted && m_backgroundReady)) {
        m_statusCode = 13;
        m_prompts->informLocal(
            QStringLiteral("提示"), QStringLiteral("设备未启动，或者环境背景未创建？"));
        return;
    }

    const int status = m_engine.Status();
    if (status == 9) {
        m_statusCode = 14;
        if (!m_remoteControl) {
            if (!m_prompts->askYesNo(QStringLiteral("请确认"),
                    QStringLiteral("当前测量没有完成，是否结束当前测量？")))
                return;
            m_engine.ClearPresence();
            m_left->setState(8);
            m_right->setState(8);
            m_front->setState(8);
            m_indicators->setAllLamps(StationIndicators::Green);
            ui->widget_FrontImage->hide();
            ui->widget_RearImage->hide();
        }
    } else if ((status == 8 || status == 6) && m_engine.StopMeasure()) {
        info(QStringLiteral("进入待检状态，点击“开始测量”按键测量！"));
        m_indicators->setAllLamps(StationIndicators::Green);
        ui->tb_Start->setEnabled(true);
        ui->widget_FrontImage->hide();
        ui->widget_RearImage->hide();
        signStopBeforeLine();
    }

    m_result->forgetPassage();
    clearJobFields();
    if (!platformMode()) {
        drawSerialNumber();
        ui->tb_Start->setEnabled(true);
    }
    ui->cb_VehicleType->setEnabled(true);
    ui->cb_VehicleType->setCurrentIndex(0);
    ui->cb_CheckType->setEnabled(true);

    if (userFlag("V1.0/CheckAxisDisatnce") && userFlag("V1.0/AxisMeasurePinPos")) {
        resetLightCurtain();
        pause(100);
    }
    m_engine.ClearPresence();
    showPassageIn3D(true);
}

// What the scanners see now, for the calibration page.
CalibrationPanel::LiveProfiles NoFramMain::liveProfiles() const
{
    CalibrationPanel::LiveProfiles live;
    live.running = m_systemStarted;
    if (!live.running)
        return live;
    const auto points = [](const std::vector<PlanePoint> &plane) {
        std::vector<QPointF> shown;
        shown.reserve(plane.size());
        for (const PlanePoint &p : plane)
            shown.emplace_back(p.x, p.y);
        return shown;
    };
    live.left = points(m_left->calibrationProfile());
    live.right = points(m_right->calibrationProfile());
    live.front = points(m_front->calibrationProfile());
    return live;
}

void NoFramMain::clearJobFields()
{
    m_missingMarks->mark({});
    for (QLineEdit *field : { ui->le_length, ui->le_width, ui->le_height, ui->le_CargoboxLength,
             ui->le_CargoboxWidth, ui->le_LeftFender, ui->le_RightFender, ui->le_TotalWeight,
             ui->le_AxisDis1, ui->le_AxisDis2, ui->le_AxisDis3, ui->le_AxisDis4, ui->le_length_m,
             ui->le_width_m, ui->le_height_m, ui->le_CargoboxLength_m, ui->le_CargoboxWidth_m,
             ui->le_LeftFender_m, ui->le_RightFender_m, ui->le_TotalWeight_m, ui->le_AxisDis1_m,
             ui->le_AxisDis2_m, ui->le_AxisDis3_m, ui->le_AxisDis4_m }) {
        field->clear();
        field->setEnabled(true);
    }
    for (QLineEdit *field :
        { ui->le_plateNo, ui->le_VIN, ui->le_CheckNo, ui->le_VehicleOwner, ui->le_Serialnumber })
        field->setEnabled(true);
    ui->cb_PlateNoType->setEnabled(true);
    if (platformMode())
        m_modes->disablePlatformFields();
}

void NoFramMain::drawSerialNumber()
{
    const QDate today = QDate::currentDate();
    // A new day restarts the counter even when the station ran over midnight.
    const int number = DailySerialCounter::restore(today);
    ui->le_Serialnumber->setText(m_lineCode + today.toString(QStringLiteral("yyyyMMdd"))
        + QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0')));
    DailySerialCounter::advance();
}

void NoFramMain::StartMeasure()
{
    if (ui->cb_VehicleType->currentText().trimmed().isEmpty()) {
        m_statusCode = 11;
        m_prompts->informLocal(
            QStringLiteral("开始测量"), QStringLiteral("开始测量前，请选择正确的车型！"));
        return;
    }
    if (commandFileMode())
        consumeCommandFile();
    if (platformMode() && !m_platformLink->isVehicleInfoRetrieved()) {
        m_prompts->inform(QStringLiteral("提示"),
            QStringLiteral("联网测量前必须联网检索到本车辆信息，且确保有外廓尺寸检测项目！"));
        return;
    }
    m_measureTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    m_offlineTest = false;
    m_devices->startAxlePolling();

    if (m_engine.StartMeasure()) {
        m_waitingForEmptyLane = false;
        m_devices->setVehicleInLane(false);
        ui->tb_Start->setEnabled(false);
        info(QStringLiteral("系统测量中，请耐心等待..."));
        m_indicators->setAllLamps(StationIndicators::Blue);
        signControlSpeed();
        return;
    }
    m_statusCode = 12;
    m_prompts->informLocal(QStringLiteral("开始测量"),
        QStringLiteral("设备没有准备就绪，无法开始测量。\n请确保上次测量已完成，测试背景已建立！"));
    info(QStringLiteral("系统测量遇到问题，请再次尝试启动！"));
}

// ---------------------------------------------------------------- passage

// Feedback of the scanner threads still queued when the system stopped is
// dropped: the lamps keep saying stopped.
void NoFramMain::FrontScanning(int distance)
{
    if (!m_systemStarted)
        return;
    m_indicators->toggleLamp(ui->tb_FrontScaner);
    // While a vehicle in the lane is waited out, the label keeps saying so.
    if (!m_waitingForEmptyLane)
        info(QStringLiteral("车辆检测中，距离%1mm").arg(distance));
}

void NoFramMain::LeftScanning(int distance)
{
    if (!m_systemStarted)
        return;
    const int length = referenceLength();
    if (length > 0 && m_engine.Status() == 9) {
        const int travelled = m_engine.FrontTravelStart() - distance;
        m_indicators->setGauge(100 - ((length - travelled) * 80) / length);
    }
    m_indicators->toggleLamp(ui->tb_LeftScaner);
}

void NoFramMain::RightScanning(int)
{
    if (!m_systemStarted)
        return;
    m_indicators->toggleLamp(ui->tb_RightScaner);
}

void NoFramMain::FrontWaiting()
{
    if (!m_systemStarted)
        return;
    m_indicators->setLamp(ui->tb_FrontScaner, StationIndicators::Green);
}

void NoFramMain::LeftWaiting()
{
    if (!m_systemStarted)
        return;
    m_indicators->setLamp(ui->tb_LeftScaner, StationIndicators::Green);
}

void NoFramMain::RightWaiting()
{
    if (!m_systemStarted)
        return;
    m_indicators->setLamp(ui->tb_RightScaner, StationIndicators::Green);
}

void NoFramMain::FrontSettingError(int code)
{
    info(QStringLiteral("前置雷达设置异常，代码:%1").arg(code));
}

void NoFramMain::Processing(QString text)
{
    info(text);
    if (referenceLength() > 0 && text == QStringLiteral("准备预处理数据"))
        m_indicators->setGauge(90);
}

void NoFramMain::EngineNotice(QString title, QString text)
{
    m_prompts->informLocal(title, text);
}

// The measured vehicle enters: axle events from before are not its own.
void NoFramMain::VehicleIn()
{
    m_waitingForEmptyLane = false;
    m_devices->freeAxleEvents();
    m_devices->setVehicleInLane(true);
}

void NoFramMain::VehicleOut()
{
    m_devices->setVehicleInLane(false);
    capturePicture(1);
    pause(50);
    capturePicture(2);
}

void NoFramMain::ScanComplete(int length, int width, int height, int leftfender, int rightfender,
    int cargoboxwidth, int cargoboxlength, std::string imagename)
{
    // A fresh result replaces whatever stored record was shown.
    m_result->clearStoredRecord();
    m_result->takePassage(QByteArray::fromStdString(imagename), m_engine.RecordPrefix());
    if (userFlag("V1.0/CheckAxisDisatnce")) {
        m_devices->processAxleData(m_offlineTest);
        m_offlineTest = false;
    }
    m_result->showResult(
        length, width, height, leftfender, rightfender, cargoboxwidth, cargoboxlength);
    ui->cb_VehicleType->setEnabled(false);
    ui->cb_CheckType->setEnabled(false);
    ui->tb_Start->setEnabled(false);
    ui->tb_print->setEnabled(true);
    ui->tb_save->setEnabled(true);
    showPassageIn3D(false);
    info(ResultDisplay::completedText());
    if (commandFileMode()) {
        writeCommandFileResult();
        if (m_settings->isAutoCheck()) {
            savedata();
            m_autoCheckBusy = false;
        }
    }
    if (referenceLength() > 0)
        m_indicators->setGauge(100);
}

void NoFramMain::endOfPassageFailed(const QString &text)
{
    ui->cb_VehicleType->setEnabled(false);
    ui->tb_Start->setEnabled(false);
    ui->tb_next->setEnabled(true);
    info(text);
}

void NoFramMain::DataError()
{
    endOfPassageFailed(QStringLiteral("测量未完成（DE），请重新测量"));
}

void NoFramMain::FileReadFailed()
{
    endOfPassageFailed(QStringLiteral("测量未完成（FE），请重新测量"));
}

void NoFramMain::VehicleSpeedIsOverSpeed()
{
    endOfPassageFailed(QStringLiteral("测量未完成（超过限定车速），请重新测量"));
    signOverSpeed();
    m_prompts->inform(
        QStringLiteral("提示"), QStringLiteral("测量未完成（车辆超过限定车速），请重新测量"));
}

// The passage's frames held no whole vehicle: nothing is shown as a result.
void NoFramMain::NoVehicle()
{
    ui->tb_save->setEnabled(false);
    endOfPassageFailed(QStringLiteral("未测到完整车辆，请重新测量"));
    if (m_sign)
        m_sign->noVehicle();
}

// Armed while a vehicle is in the lane: it is waited out, the next one measured.
void NoFramMain::LaneOccupied()
{
    m_waitingForEmptyLane = true;
    info(QStringLiteral("车道内有车辆，请等待车辆驶离"));
}

void NoFramMain::LaneEmpty()
{
    if (!m_waitingForEmptyLane)
        return;
    m_waitingForEmptyLane = false;
    info(QStringLiteral("系统测量中，请耐心等待..."));
}

void NoFramMain::OfflineTest()
{
    m_offlineTest = true;
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("打开离线文件"), QString(), QStringLiteral("Datas (*.rec)"));
    if (path.size() < 5) {
        // Cancelled: there is nothing to measure.
        return;
    }
    // A live passage being processed on a scanner thread holds the station
    // lock; the window never waits for it.
    if (!m_stationLock.tryLock()) {
        info(QStringLiteral("正在处理当前测量，请稍后再进行离线测试"));
        return;
    }
    m_engine.SetRecordPrefix(path.left(path.size() - 5));
    m_engine.SetPresentNow(false);
    m_engine.SetPresentBefore(true);
    m_engine.ProcessPassage();
    m_stationLock.unlock();
    ui->cb_VehicleType->setEnabled(true);
    m_devices->freeAxleEvents();
    m_engine.ClearPresence();
}

void NoFramMain::TimerListen()
{ }

void NoFramMain::AutoCheckTimer()
{
    if (m_autoCheckBusy || !commandFileMode() || m_platformLink->isBusy())
        return;
    if (!CommandFile::exists(StationPaths::fromWindowsPath(userOption("V1.0/CommandNetFilePath"))))
        return;
    NewMeasurement();
    if (QueryVehicleInfo()) {
        m_autoCheckBusy = true;
        StartMeasure();
    }
}

// ---------------------------------------------------------------- leaving

void NoFramMain::ExitSystem()
{
    if (!m_prompts->askYesNo(QStringLiteral("请确认"), QStringLiteral("您确认要退出本系统吗？")))
        return;
    leave(m_remoteControl);
}

void NoFramMain::closeEvent(QCloseEvent *event)
{
    if (m_leaving) {
        event->accept();
        return;
    }
    if (!m_prompts->askYesNo(QStringLiteral("请确认"), QStringLiteral("您确认要退出本系统吗？"))) {
        event->ignore();
        return;
    }
    signGoodbye(false);
    m_engine.ShutdownSystem();
    m_systemStarted = false;
    pause(1000);
    m_leaving = true;
    event->accept();
    QCoreApplication::quit();
}

void NoFramMain::leave(bool remoteExit)
{
    signGoodbye(remoteExit);
    m_engine.ShutdownSystem();
    m_systemStarted = false;
    pause(1000);
    m_leaving = true;
    close();
    QCoreApplication::quit();
}

// ---------------------------------------------------------------- chrome

Qt::Edges NoFramMain::resizeEdgesAt(const QPoint &pos, const QSize &size)
{
    const auto inBand = [](int distance) { return distance > 18 && distance < 22; };
    Qt::Edges edges;
    if (inBand(pos.x()))
        edges |= Qt::LeftEdge;
    if (inBand(size.width() - pos.x()))
        edges |= Qt::RightEdge;
    if (inBand(pos.y()))
        edges |= Qt::TopEdge;
    if (inBand(size.height() - pos.y()))
        edges |= Qt::BottomEdge;
    return edges;
}

void NoFramMain::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton || childAt(pos)) {
        QWidget::mousePressEvent(event);
        return;
    }
    QWindow *window = windowHandle();
    if (!window)
        return;
    const Qt::Edges edges = resizeEdgesAt(pos, size());
    if (edges)
        window->startSystemResize(edges);
    else
        window->startSystemMove();
    event->accept();
}

void NoFramMain::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    static const QPixmap background(QStringLiteral(":/Corvanta/Resources/background.png"));
    painter.drawPixmap(rect(), background);
}

void NoFramMain::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_T
        && event->modifiers() == (Qt::ControlModifier | Qt::AltModifier)) {
        ui->tb_TestOffline->setVisible(!ui->tb_TestOffline->isVisible());
        return;
    }
    if (event->key() != Qt::Key_Escape) {
        event->ignore();
        return;
    }
    m_chrome->closeAllPanels();
}

// ---------------------------------------------------------------- hooks

// Turning the 3D switch off empties the view; turning it on lets the report
// panel replay stored passages in it.
void NoFramMain::Change3D2D(bool threeD)
{
    if (threeD)
        return;
    m_engine.ClearPresence();
    if (!m_view3D)
        return;
    m_view3D->clearFrames();
    m_view3D->updateGL();
}

void NoFramMain::widget3DFrontView()
{
    if (m_view3D)
        m_view3D->showFrontView(m_engine.OverallSize(), m_storedRecordShown);
}

void NoFramMain::widget3DTopView()
{
    if (m_view3D)
        m_view3D->showTopView(m_engine.OverallSize());
}

void NoFramMain::widget3DLeftView()
{
    if (m_view3D)
        m_view3D->showLeftView(m_engine.OverallSize());
}

// A new measurement empties the view and faces it; a result fills it with
// copies of the engine's frames, seen from above.
void NoFramMain::showPassageIn3D(bool clearOnly)
{
    m_storedRecordShown = false;
    if (!m_view3D)
        return;
    m_view3D->clearFrames();
    if (clearOnly) {
        widget3DFrontView();
        return;
    }
    m_view3D->setFrames(m_engine.LeftFrames(), m_engine.RightFrames());
    widget3DTopView();
}

void NoFramMain::replayRecord(const QString &path)
{
    if (m_view3D && m_view3D->replayRecord(m_engine, path))
        m_storedRecordShown = true;
}

// The report work prints what the window shows.
void NoFramMain::printHtml()
{
    emit printRequested();
}

// The job of the shown serial number from the line or the platform.
bool NoFramMain::QueryVehicleInfo()
{
    return m_platformLink->QueryVehicleInfo();
}

// Message boxes of the links: in remote-control mode only those the remote
// host cannot do without.
void NoFramMain::showPlatformMessage(const PlatformMessage &message)
{
    qCInfo(lcPlatform).noquote() << message.title << message.text;
    if (m_remoteControl && !message.shownInRemoteControl)
        return;
    QWidget *parent = message.onMainWindow ? this : nullptr;
    switch (message.icon) {
    case PlatformMessage::Icon::Information:
        PlainMessageBox::information(parent, message.title, message.text);
        break;
    case PlatformMessage::Icon::Warning:
        PlainMessageBox::warning(parent, message.title, message.text);
        break;
    case PlatformMessage::Icon::Critical:
        PlainMessageBox::critical(parent, message.title, message.text);
        break;
    }
}
// LED sign texts. signResult shows the judgement header and, 300 ms later,
// the dimension text (on the SDK sign only the dimension text). The serial
// sign plays its messages on its own thread, pauses included.
void NoFramMain::signResult(const QString &header, const QString &dimensionText)
{
    if (m_sign)
        m_sign->result(header, dimensionText);
}
void NoFramMain::signWelcome()
{
    m_sign = new LedSign(this);
    m_sign->setObjectName(QStringLiteral("ledSign"));
    connect(m_sign, &LedSign::infoText, this, &NoFramMain::info);
    m_sign->welcome();
}
void NoFramMain::signStopBeforeLine()
{
    if (m_sign)
        m_sign->stopBeforeLine(ui->le_plateNo->text());
}
void NoFramMain::signControlSpeed()
{
    if (m_sign)
        m_sign->controlSpeed(ui->le_plateNo->text());
}
void NoFramMain::signOverSpeed()
{
    if (m_sign)
        m_sign->overSpeed();
}
void NoFramMain::signGoodbye(bool remoteExit)
{
    if (m_sign)
        m_sign->goodbye(remoteExit);
}

// The light curtain starts the next passage afresh.
void NoFramMain::resetLightCurtain()
{
    m_engine.ResetLightCurtain();
}

// Links to the line and the platform: the command-file result, the platform
// upload, the result datagram and the line's result database.
void NoFramMain::writeCommandFileResult()
{
    m_platformLink->writeCommandFileResult();
}
void NoFramMain::uploadToPlatform()
{
    m_platformLink->uploadToPlatform(m_remoteControl);
}
void NoFramMain::sendResultDatagram()
{
    UdpSenderDataOrvel();
}
void NoFramMain::updateResultDatabase(const QDateTime &saveTime)
{
    m_platformLink->updateResultDatabase(saveTime);
}
// The command file of the line is consumed when the measurement starts.
void NoFramMain::consumeCommandFile()
{
    m_platformLink->consumeCommandFile();
}

// ---------------------------------------------------------------- auxiliary devices

// Connects the two cameras; a failure is reported and the workflow goes on.
void NoFramMain::connectCameras()
{
    if (StationCameras::addressesWithoutSnapshotUrl()) {
        qCWarning(lcStation) << "camera addresses are set but V1.0/CameraSnapshotUrl is empty:"
                             << "the cameras are off";
        info(QStringLiteral("相机快照地址未设置，相机已关闭（系统设定）"));
    }
    m_cameras = std::make_unique<StationCameras>(ui->widget_FrontCamera, ui->widget_RearCamera);
    if (m_cameras->connectCamera(1) == StationCameras::Failed) {
        m_statusCode = 2;
        m_prompts->informLocal(QStringLiteral("提示"),
            QStringLiteral("一号相机连接失败，请检查连接是否正常，电源是否开启？"));
    }
    if (m_cameras->connectCamera(2) == StationCameras::Failed) {
        m_statusCode = 3;
        m_prompts->informLocal(QStringLiteral("提示"),
            QStringLiteral("二号相机连接失败，请检查连接是否正常，电源是否开启？"));
    }
}

void NoFramMain::capturePicture(int camera)
{
    if (!m_cameras)
        return;
    const QString path
        = QDir(StationPaths::imageTempDir()).filePath(QStringLiteral("%1.jpg").arg(camera));
    m_cameras->capturePicture(
        camera, path, camera == 1 ? ui->widget_FrontImage : ui->widget_RearImage);
}
