/*
 * Builds and runs the station's main window, which forwards almost every action to helper objects
 * it creates once in construct(). The prompts, panels, result presenter, indicators, devices,
 * links, settings and finally the measuring workflow are created in a fixed order, because each
 * later object is handed pointers to earlier ones, and their signals are connected back to this
 * window. Engine and scanner-driver signals arrive here and are passed on to the workflow, while
 * info() is the one place that writes the status label. DeviceLost, stationDeviceLost,
 * stationDeviceRestored and showLostDevices share m_lostDevices, m_statusCode and m_passageCutText
 * to track faults. ExitSystem, closeEvent and leave share the m_leaving flag so that leaving asks
 * the operator only once.
 */
#include "station/NoFramMain.h"

#include "acquisition/ROD4Scanner.h"
#include "acquisition/ROD4ScannerFront.h"
#include "acquisition/leuze/LinkNotifier.h"
#include "acquisition/serial/LightCurtainReader.h"
#include "acquisition/serial/OdsReader.h"
#include "engine/DeviceSupervisor.h"
#include "foundation/LoggingCategories.h"
#include "foundation/SoftwareIdentification.h"
#include "foundation/StationPaths.h"
#include "foundation/StationSettings.h"
#include "platform/PlatformMessage.h"
#include "records/AdminRights.h"
#include "records/EventCounters.h"
#include "records/LoginSession.h"
#include "records/PlainMessageBox.h"
#include "records/SeedPasswordReminder.h"
#include "station/ChangeUserPanel.h"
#include "station/JobFieldLimits.h"
#include "station/LedSign.h"
#include "station/MissingFieldMarks.h"
#include "station/NumericSettings.h"
#include "station/PlainToolTip.h"
#include "station/PlatformLink.h"
#include "station/PrintPreviewPanel.h"
#include "station/ReportQueryPanel.h"
#include "station/StationCameras.h"
#include "station/StoredRecordLock.h"
#include "station/SystemSettingPanel.h"
#include "station/UsersPanel.h"
#include "station/VehicleCategoryModel.h"
#include "station/widgets/GLWidget.h"
#include "station/widgets/OpenGLProbe.h"
#include "ui_NoFramMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QThread>
#include <QToolButton>
#include <QWindow>

// Passes an empty Devices set to the full constructor. Its header states that the station's own
// drivers then take the place of the missing ones.
NoFramMain::NoFramMain(const QString &operatorName, QWidget *parent)
    : NoFramMain(operatorName, Gantrix::Devices {}, parent)
{ }

// The members are initialised in declaration order, so m_stationLock exists before m_engine is
// built from the moved devices and is destroyed after it. That is why its address can be handed to
// the engine below.
NoFramMain::NoFramMain(const QString &operatorName, Gantrix::Devices devices, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::NoFramMain>())
    , m_operatorName(operatorName)
    , m_engine(std::move(devices))
{
    // The driver pointers are cached before construct() because wireEngine and AuxiliaryDevices
    // read them. A null driver is tolerated by connectDeviceSignal, which then connects nothing.
    m_left = m_engine.LeftScanner();
    m_right = m_engine.RightScanner();
    m_front = m_engine.FrontScanner();
    // The window owns the station lock the scanner threads share.
    m_engine.SetStationLock(&m_stationLock);
    // Must run last: it needs the lock already set and the three driver pointers already cached.
    construct();
}

// The destructor body runs before any member is destroyed, so m_workflow is still valid for
// isSystemStarted here.
NoFramMain::~NoFramMain()
{
    // The drivers' threads must not outlive the window they report to.
    if (isSystemStarted())
        m_engine.ShutdownSystem();
}

QString NoFramMain::operatorName() const
{
    return m_operatorName;
}

void NoFramMain::construct()
{
    // ScanComplete carries a std::string and is delivered queued from the acquisition threads. A
    // queued argument must be a registered meta type, so this registration has to precede
    // wireEngine.
    qRegisterMetaType<std::string>("std::string");
    // Read once here. It later decides whether notices become message boxes or status-label text,
    // and whether RemoteControl is started.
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
    m_indicators = std::make_unique<StationIndicators>(ui.get());
    // Created before m_result because ResultPresenter receives this pointer.
    m_missingMarks = new MissingFieldMarks(this);
    // Needs m_prompts, since it takes *m_prompts by reference. Its signals are connected right
    // away so that nothing it emits later is missed.
    m_result
        = std::make_unique<ResultPresenter>(this, ui.get(), m_engine, *m_prompts, m_missingMarks);
    connect(m_result.get(), &ResultPresenter::info, this, &NoFramMain::info);
    // Several objects write m_statusCode: the result, the workflow, the users panel, the cameras
    // and the device slots. The last write wins, and statusCode() hands that value to the remote
    // host.
    connect(m_result.get(), &ResultPresenter::statusCodeChanged, this,
        [this](int code) { m_statusCode = code; });
    connect(m_result.get(), &ResultPresenter::resultAnnounced, this, &NoFramMain::signResult);
    connect(m_result.get(), &ResultPresenter::uploadRequested, this, &NoFramMain::uploadToPlatform);
    connect(m_result.get(), &ResultPresenter::resultDatagramRequested, this,
        &NoFramMain::sendResultDatagram);
    connect(m_result.get(), &ResultPresenter::resultDatabaseUpdateRequested, this,
        &NoFramMain::updateResultDatabase);
    // The lambda reads m_workflow when it is called, not now. The workflow exists only from
    // createWorkflow onward.
    m_chrome->calibration()->setLiveSource([this] { return m_workflow->liveProfiles(); });
    ui->widget_FrontImage->hide();
    ui->widget_RearImage->hide();
    // A widget transparent for mouse events is skipped by childAt(). A press on the title
    // therefore reaches mousePressEvent, which moves the window.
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
    // The administrator flag decides what the user list offers.
    m_chrome->users()->setUpUserList(LoginSession::isAdministrator());
    connect(m_chrome->users(), &UsersPanel::userTableSubmitted, this,
        [this](bool committed) { m_statusCode = committed ? 1 : 4; });
    wireEngine();

    // 8. Report query: today.
    m_chrome->reportQuery()->showDay(QDate::currentDate());

    // An administrator sees the event counters in the status line.
    if (LoginSession::isAdministrator())
        info(PanelChrome::administratorStatus());

    // 9.-12. Sign, options and cameras.
    signWelcome();
    m_devices = std::make_unique<AuxiliaryDevices>(
        this, ui.get(), m_chrome->systemSetting(), m_engine, m_front);
    connect(m_devices.get(), &AuxiliaryDevices::info, this, &NoFramMain::info);
    connect(m_devices.get(), &AuxiliaryDevices::deviceLost, this, &NoFramMain::stationDeviceLost);
    connect(m_devices.get(), &AuxiliaryDevices::deviceRestored, this,
        &NoFramMain::stationDeviceRestored);
    // Called after the info, deviceLost and deviceRestored connections, so anything the setup
    // reports is already heard.
    m_devices->setUpDevices();
    // Needs m_result, which receives pictureTaken and the picture-in-flight query.
    connectCameras();

    // 13.-15. Links to the line.
    m_platformLink = new PlatformLink(ui.get(), m_operatorName, this);
    connect(m_platformLink, &PlatformLink::message, this, &NoFramMain::showPlatformMessage);
    m_remote = new RemoteControl(*this, ui.get(), m_engine, m_platformLink);
    // Queued, so readPendingDatagrams runs in a later pass of the event loop, after the emitter of
    // callEnded has returned.
    connect(m_platformLink, &PlatformLink::callEnded, m_remote,
        &RemoteControl::readPendingDatagrams, Qt::QueuedConnection);
    m_modes = new PlatformModeBoxes(ui.get(), m_chrome->systemSetting(), this);
    m_modes->setUpPlatformModes();
    // Only the remote-control mode starts listening for the remote host.
    if (m_remoteControl)
        m_remote->start();

    // 17. Settings and the measuring workflow with its command-file cycle.
    m_settings
        = new SettingsEditors(this, m_engine, m_chrome->systemSetting(), m_chrome->calibration());
    m_settings->setUp();
    // Must come after every object collected in Parts exists: settings, devices, sign, modes and
    // the platform link.
    createWorkflow();
    if (!repairedSettings.isEmpty()) {
        // The stored limit velocity may itself have been repaired, so the engine is given the
        // value as it is stored now.
        m_engine.SetLimitVelocity(
            StationSettings::value(QStringLiteral("LED/LimitVelocity"), "1389").toFloat());
        // A zero-delay single shot runs only once the event loop is running, after construction.
        // The repair notice therefore appears over a window that already exists.
        QTimer::singleShot(0, this, [this, repairedSettings] {
            info(NumericSettings::repairedInfo(repairedSettings));
            m_prompts->informLocal(
                QStringLiteral("提示"), NumericSettings::repairedNotice(repairedSettings));
        });
    }

    // 18.
    ui->cb_StartAxis->hide();
    ui->label_StartEndAxis->hide();
    // Hidden by default; Ctrl+Alt+T in keyPressEvent toggles it.
    ui->tb_TestOffline->hide();

    // The stopped state.
    m_indicators->setAllLamps(StationIndicators::Red);
    m_workflow->showStartedButtons(false);
    m_indicators->setBackgroundIcon(false);
    ui->tb_Start->setEnabled(false);
    ui->tb_save->setEnabled(false);
    ui->tb_print->setEnabled(false);
    resize(1280, 720);
    // An administrator is told which accounts still have the seed password.
    if (const QString reminder = SeedPasswordReminder::forCurrentUser(); !reminder.isEmpty())
        info(reminder);
}

void NoFramMain::createWorkflow()
{
    // Parts only gathers pointers to the objects created in construct(). The workflow is built
    // once from them.
    MeasuringWorkflow::Parts parts;
    parts.window = this;
    parts.ui = ui.get();
    parts.engine = &m_engine;
    parts.stationLock = &m_stationLock;
    parts.prompts = m_prompts.get();
    parts.indicators = m_indicators.get();
    parts.result = m_result.get();
    parts.devices = m_devices.get();
    parts.settings = m_settings;
    parts.platformLink = m_platformLink;
    parts.modes = m_modes;
    parts.sign = m_sign;
    parts.missingMarks = m_missingMarks;
    m_workflow = std::make_unique<MeasuringWorkflow>(parts);
    // The line code is set once now. After that, lineCodeChanged from the settings editors keeps
    // it in step.
    m_workflow->setLineCode(MeasuringWorkflow::stationLineCode());
    // The window's flag is copied here. setFixedPausesEnabled later updates both the window and
    // the workflow.
    m_workflow->setFixedPausesEnabled(m_fixedPauses);
    connect(m_settings, &SettingsEditors::lineCodeChanged, m_workflow.get(),
        &MeasuringWorkflow::setLineCode);
    connect(m_workflow.get(), &MeasuringWorkflow::info, this, &NoFramMain::info);
    connect(m_workflow.get(), &MeasuringWorkflow::statusCodeChanged, this,
        [this](int code) { m_statusCode = code; });
    connect(m_workflow.get(), &MeasuringWorkflow::passageViewWanted, this,
        &NoFramMain::showPassageIn3D);
    connect(m_workflow.get(), &MeasuringWorkflow::pictureWanted, this, &NoFramMain::capturePicture);
}

void NoFramMain::installValidators()
{
    // One validator, parented to the window, is shared by all fifteen fields. It accepts 1 to 6
    // digits: "120000" passes, while "1200000" and "12a" do not. An empty field is only an
    // intermediate state, so a field can still be cleared.
    auto *digits = new QRegularExpressionValidator(QRegularExpression("[0-9]{1,6}"), this);
    for (QLineEdit *field : { ui->le_length, ui->le_width, ui->le_height, ui->le_CargoboxLength,
             ui->le_CargoboxWidth, ui->le_LeftFender, ui->le_RightFender, ui->le_TotalWeight,
             ui->le_AxisDis1, ui->le_AxisDis2, ui->le_AxisDis3, ui->le_AxisDis4, ui->le_length_m,
             ui->le_width_m, ui->le_height_m })
        field->setValidator(digits);
    // Limits are applied after the digit validator is installed.
    JobFieldLimits::apply(this);
    // The measured column is the station's: the operator measures again
    // rather than types a value.
    StoredRecordLock::lockMeasuredFields(this);
}

void NoFramMain::wireButtons()
{
    connect(ui->tb_minum, &QToolButton::clicked, this, &QWidget::showMinimized);
    // The close button and the exit button both go to ExitSystem, so both ask the same
    // confirmation questions.
    connect(ui->tb_close, &QToolButton::clicked, this, &NoFramMain::ExitSystem);
    connect(ui->tb_Exit, &QToolButton::clicked, this, &NoFramMain::ExitSystem);
    connect(ui->tb_SystemInit, &QToolButton::clicked, this, &NoFramMain::CvSystemInit);
    connect(
        ui->tb_BuildBackground, &QToolButton::clicked, this, &NoFramMain::CvSystemBuildBackground);
    connect(ui->tb_next, &QToolButton::clicked, this, &NoFramMain::NewMeasurement);
    connect(ui->tb_Start, &QToolButton::clicked, this, &NoFramMain::StartMeasure);
    connect(ui->tb_TestOffline, &QToolButton::clicked, this, &NoFramMain::OfflineTest);
    // The result presenter performs the save.
    connect(ui->tb_save, &QToolButton::clicked, this, &NoFramMain::savedata);
    // The preview panel's print button is connected to the same printHtml further down.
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
    // Cancel and the back buttons call the same in/out toggle as the toolbar buttons, so a second
    // call closes the panel.
    connect(m_chrome->changeUser()->cancelButton(), &QPushButton::clicked, this,
        &NoFramMain::widgetChangeUserInOut);
    connect(m_chrome->changeUser()->loginButton(), &QPushButton::clicked, this,
        &NoFramMain::ChangeUserLogin);
    connect(m_chrome->printPreview()->printButton(), &QPushButton::clicked, this,
        &NoFramMain::printHtml);
    connect(m_chrome->printPreview()->closeButton(), &QPushButton::clicked, this,
        &NoFramMain::PreviewClose);
    connect(m_chrome->users()->backButton(), &QPushButton::clicked, this,
        &NoFramMain::widgetUsersInOut);
    connect(m_chrome->systemSetting()->backButton(), &QPushButton::clicked, this,
        &NoFramMain::widgetSystemSettingInOut);
    connect(m_chrome->calibration()->backButton(), &QPushButton::clicked, this,
        &NoFramMain::widgetCalibrationInOut);
    connect(m_chrome->calibration()->referenceCheckButton(), &QPushButton::clicked, this,
        &NoFramMain::openReferenceCheck);
    connect(m_chrome->reportQuery()->backButton(), &QPushButton::clicked, this,
        &NoFramMain::widgetReportQueryInOut);
}

// Signals of the drivers inside the engine. A driver without the signal (the
// placeholder drivers) is simply not heard from.
void NoFramMain::connectDeviceSignal(QObject *device, const char *signal, const char *slot)
{
    // Drivers may be absent. A null device connects nothing.
    if (!device)
        return;
    const QByteArray normalized = QMetaObject::normalizedSignature(signal);
    // Connecting a signal the class lacks would fail with a runtime warning. The signal is looked
    // up first, so a driver without it is only noted in the debug log.
    if (device->metaObject()->indexOfSignal(normalized.constData()) < 0) {
        qCDebug(lcStation) << device->metaObject()->className() << "has no signal" << normalized;
        return;
    }
    // The prefixes "2" and "1" are the codes Qt's SIGNAL() and SLOT() macros put in front. For
    // example, "Scanning(int)" becomes "2Scanning(int)" and is connected to "1FrontScanning(int)".
    // The slot must be one of this class's declared slots.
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
    connect(&m_engine, &Gantrix::SeveralVehicles, this, &NoFramMain::SeveralVehicles);
    connect(&m_engine, &Gantrix::NotMeasured, this, &NoFramMain::NotMeasured);
    connect(&m_engine, &Gantrix::LaneOccupied, this, &NoFramMain::LaneOccupied);
    connect(&m_engine, &Gantrix::LaneEmpty, this, &NoFramMain::LaneEmpty);
    connect(&m_engine, &Gantrix::VehicleIn, this, &NoFramMain::VehicleIn);
    connect(&m_engine, &Gantrix::VehicleOut, this, &NoFramMain::VehicleOut);
    connect(&m_engine, &Gantrix::NoticeRequested, this, &NoFramMain::EngineNotice);
    connect(&m_engine, &Gantrix::DeviceLost, this, &NoFramMain::DeviceLost);
    connect(&m_engine, &Gantrix::DeviceRestored, this, &NoFramMain::DeviceRestored);
    connect(&m_engine, &Gantrix::DeviceLostInPassage, this, &NoFramMain::DeviceLostInPassage);
    // Made explicitly queued so that messages sent from any thread are shown from the window's
    // thread.
    connect(Leuze::LinkNotifier::instance(), &Leuze::LinkNotifier::message, this,
        &NoFramMain::LinkMessage, Qt::QueuedConnection);

    // The front scanner reports scanning, waiting and setting errors. The background-ready signal
    // is taken from the left and right scanners only.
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

// ---------------------------------------------------------------- helpers

void NoFramMain::info(const QString &text)
{
    // Every message is logged as well as shown, including those that only reach the tool tip.
    qCInfo(lcStation).noquote() << text;
    ui->lb_InfoLabel->setText(text);
    // The label shows one message; its tool tip keeps the last few, newest
    // first, so that notices given together (at start, say) are not lost.
    m_recentInfo.prepend(text);
    // The list holds at most RecentInfoKept entries. The sixth message drops the oldest one, so
    // five remain.
    while (m_recentInfo.size() > RecentInfoKept)
        m_recentInfo.removeLast();
    // Names and outside text, shown as they are.
    ui->lb_InfoLabel->setToolTip(PlainToolTip::of(m_recentInfo.join(QLatin1Char('\n'))));
}

void NoFramMain::pause(int milliseconds)
{
    // Blocks the calling thread, which is the window's thread when called from here, so no events
    // are handled meanwhile. Tests skip it by turning fixed pauses off.
    if (m_fixedPauses)
        QThread::msleep(milliseconds);
}

// ---------------------------------------------------------------- devices

void NoFramMain::DeviceLost(int device, QString reason)
{
    // Only devices with an indicator lamp change colour. The status code and the label change in
    // every case.
    if (QToolButton *lamp = m_indicators->deviceLamp(device))
        m_indicators->setLamp(lamp, StationIndicators::Red);
    qCWarning(lcStation).noquote() << DeviceSupervisor::lostText(device) << reason;
    m_statusCode = DeviceFaultStatus;
    showLostDevices();
}

void NoFramMain::DeviceRestored(int device)
{
    if (QToolButton *lamp = m_indicators->deviceLamp(device))
        m_indicators->setLamp(lamp, StationIndicators::Green);
    // Shares the list refresh, the label text and the status handling with the window's own
    // devices.
    stationDeviceRestored(device);
}

void NoFramMain::DeviceLostInPassage(int device)
{
    // The workflow ends the passage first. The label text it leaves is then captured, so
    // showLostDevices can tell whether the label still shows that text.
    m_workflow->DeviceLostInPassage(device);
    m_passageCutText = ui->lb_InfoLabel->text();
}

void NoFramMain::stationDeviceLost(int device)
{
    // A second report of the same loss is dropped, so the label and the status code do not change
    // again.
    if (m_lostDevices.isLost(device))
        return;
    m_lostDevices.setLost(device, true);
    // Every supervised device counts for the remote host; a camera that did
    // not connect at the start keeps the code that says so.
    const bool notConnected = (device == LostDeviceList::FrontCamera && m_statusCode == 2)
        || (device == LostDeviceList::RearCamera && m_statusCode == 3);
    if (!notConnected)
        m_statusCode = DeviceFaultStatus;
    showLostDevices();
}

void NoFramMain::stationDeviceRestored(int device)
{
    // The engine's supervisor tells each fault once; the window's devices may repeat.
    if (device >= DeviceSupervisor::DeviceCount && !m_lostDevices.isLost(device))
        return;
    // The engine devices are taken fresh from the supervisor before the restored one is cleared.
    // The text then names what is still lost.
    for (int d = 0; d < DeviceSupervisor::DeviceCount; ++d)
        m_lostDevices.setLost(d, m_engine.Supervisor().isLost(d));
    m_lostDevices.setLost(device, false);
    // Once a device is back, the passage-ended text no longer applies.
    m_passageCutText.clear();
    info(m_lostDevices.restoredText(device));
    // The remote host hears that all is back only when no device is lost.
    if (!m_lostDevices.any() && m_statusCode == DeviceFaultStatus)
        m_statusCode = DeviceBackStatus;
}

// The engine's devices as its supervisor knows them now (a new start forgets
// their faults), the window's own as they were told.
void NoFramMain::showLostDevices()
{
    // Only the engine's range is overwritten. The window's own devices keep the lost state they
    // were given.
    for (int d = 0; d < DeviceSupervisor::DeviceCount; ++d)
        m_lostDevices.setLost(d, m_engine.Supervisor().isLost(d));
    // With nothing lost, the label keeps its current text.
    if (!m_lostDevices.any())
        return;
    // A passage they ended stays named as such until the label says something else.
    if (!m_passageCutText.isEmpty() && ui->lb_InfoLabel->text() == m_passageCutText) {
        m_passageCutText = LostDeviceList::passageCutText(m_lostDevices.lostNames());
        info(m_passageCutText);
        return;
    }
    m_passageCutText.clear();
    info(m_lostDevices.lostText());
}

// What the link layer tells the operator, once per fault: a box in local
// control mode, the status label in remote-control mode.
void NoFramMain::LinkMessage(QString caption, QString text)
{
    // In remote-control mode no box blocks the window; caption and text are joined with a
    // full-width colon.
    if (m_remoteControl)
        info(caption + QStringLiteral("：") + text);
    else
        m_prompts->inform(caption, text);
}

// ---------------------------------------------------------------- leaving

void NoFramMain::ExitSystem()
{
    // Short-circuit order matters: the yes/no question is asked only after discarding an unsaved
    // result is confirmed.
    if (!m_result->confirmDiscard()
        || !m_prompts->askYesNo(QStringLiteral("请确认"), QStringLiteral("您确认要退出本系统吗？")))
        return;
    // The goodbye text follows the control mode.
    leave(m_remoteControl);
}

void NoFramMain::closeEvent(QCloseEvent *event)
{
    // Set by leave() just before it calls close(), so that close is accepted without asking again.
    if (m_leaving) {
        event->accept();
        return;
    }
    if (!m_result->confirmDiscard()
        || !m_prompts->askYesNo(
            QStringLiteral("请确认"), QStringLiteral("您确认要退出本系统吗？"))) {
        event->ignore();
        return;
    }
    // The steps match leave(), except that the sign always gets the local goodbye. The sign text
    // goes first, then the engine and workflow are shut down, then the fixed pause runs before
    // quitting.
    signGoodbye(false);
    m_engine.ShutdownSystem();
    m_workflow->systemShutDown();
    pause(1000);
    m_leaving = true;
    event->accept();
    // Ends the event loop, so the application leaves exec() after this close.
    QCoreApplication::quit();
}

void NoFramMain::leave(bool remoteExit)
{
    // Asks nothing itself; ExitSystem asks before calling it.
    signGoodbye(remoteExit);
    m_engine.ShutdownSystem();
    m_workflow->systemShutDown();
    pause(1000);
    // Must precede close(), or closeEvent would ask the confirmation questions a second time.
    m_leaving = true;
    close();
    QCoreApplication::quit();
}

// ---------------------------------------------------------------- chrome

Qt::Edges NoFramMain::resizeEdgesAt(const QPoint &pos, const QSize &size)
{
    // A distance counts as an edge only from 19 to 21 pixels inclusive. With width 1280, a press
    // at x = 1260 gives 20, which is RightEdge. A press at x = 1270 gives 10, which is no edge, so
    // the window moves. A press at (20, 20) gives LeftEdge and TopEdge, which is a corner resize.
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
    // Presses on child widgets, and any button other than the left one, keep their normal
    // handling. Only the bare background moves or resizes the window.
    if (event->button() != Qt::LeftButton || childAt(pos)) {
        QWidget::mousePressEvent(event);
        return;
    }
    QWindow *window = windowHandle();
    // Before the window is shown it has no native window, so there is nothing to move.
    if (!window)
        return;
    const Qt::Edges edges = resizeEdgesAt(pos, size());
    // The drag is handed to the window system, which then tracks the mouse itself.
    if (edges)
        window->startSystemResize(edges);
    else
        window->startSystemMove();
    event->accept();
}

void NoFramMain::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Loaded once, on the first paint, and kept for the rest of the program. It is drawn scaled to
    // the whole window.
    static const QPixmap background(QStringLiteral(":/Corvanta/Resources/background.png"));
    painter.drawPixmap(rect(), background);
}

void NoFramMain::keyPressEvent(QKeyEvent *event)
{
    // The modifiers must be exactly Control and Alt. Adding Shift, for example, does not toggle.
    if (event->key() == Qt::Key_T
        && event->modifiers() == (Qt::ControlModifier | Qt::AltModifier)) {
        ui->tb_TestOffline->setVisible(!ui->tb_TestOffline->isVisible());
        return;
    }
    if (event->key() != Qt::Key_Escape) {
        // Ignored keys go on to Qt's default propagation.
        event->ignore();
        return;
    }
    // Escape closes every open side panel.
    m_chrome->closeAllPanels();
}

// ---------------------------------------------------------------- hooks

// Turning the 3D switch off empties the view; turning it on lets the report
// panel replay stored passages in it.
void NoFramMain::Change3D2D(bool threeD)
{
    // Turning the switch on changes nothing here.
    if (threeD)
        return;
    // The engine's presence is cleared even when there is no 3D view.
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
    // Reset on both paths, so the front view below is drawn as a live passage.
    m_storedRecordShown = false;
    if (!m_view3D)
        return;
    m_view3D->clearFrames();
    if (clearOnly) {
        // Goes through the public slot so that its null check and flag apply.
        widget3DFrontView();
        return;
    }
    m_view3D->setFrames(m_engine.LeftFrames(), m_engine.RightFrames());
    widget3DTopView();
}

void NoFramMain::replayRecord(const QString &path)
{
    // The flag is set only when the replay succeeds; a failed replay leaves it unchanged.
    if (m_view3D && m_view3D->replayRecord(m_engine, path))
        m_storedRecordShown = true;
}

// The report work prints what the window shows.
void NoFramMain::printHtml()
{
    // Prints nothing itself; whatever is connected to printRequested builds and prints the report.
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
    // Logged before the remote-control filter, so suppressed messages still reach the log.
    qCInfo(lcPlatform).noquote() << message.title << message.text;
    if (m_remoteControl && !message.shownInRemoteControl)
        return;
    // With no parent, the box is not placed over the main window.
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
    // No text is sent before signWelcome has created the sign.
    if (m_sign)
        m_sign->result(header, dimensionText);
}
void NoFramMain::signWelcome()
{
    // The sign is a child of the window, which owns it.
    m_sign = new LedSign(this);
    m_sign->setObjectName(QStringLiteral("ledSign"));
    connect(m_sign, &LedSign::infoText, this, &NoFramMain::info);
    // The sign's failures use the LostDeviceList number for the sign, so the lost-device logic
    // treats the sign like the other devices.
    connect(
        m_sign, &LedSign::deviceLost, this, [this] { stationDeviceLost(LostDeviceList::LedSign); });
    connect(m_sign, &LedSign::deviceRestored, this,
        [this] { stationDeviceRestored(LostDeviceList::LedSign); });
    // Sent after the connections, so a failure while welcoming is already reported.
    m_sign->welcome();
}
void NoFramMain::signGoodbye(bool remoteExit)
{
    if (m_sign)
        m_sign->goodbye(remoteExit);
}

// Links to the line and the platform: the platform upload, the result
// datagram and the line's result database.
void NoFramMain::uploadToPlatform()
{
    // The upload is told the control mode.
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

// ---------------------------------------------------------------- auxiliary devices

// Connects the two cameras off the window's thread; a failure is reported
// when the camera has answered (or its time-out passed), and the workflow goes
// on meanwhile.
void NoFramMain::connectCameras()
{
    // Only a warning: the camera object is still created below.
    if (StationCameras::addressesWithoutSnapshotUrl()) {
        qCWarning(lcStation) << "camera addresses are set but V1.0/CameraSnapshotUrl is empty:"
                             << "the cameras are off";
        info(QStringLiteral("相机快照地址未设置，相机已关闭（系统设定）"));
    }
    m_cameras = std::make_unique<StationCameras>(ui->widget_FrontCamera, ui->widget_RearCamera);
    connect(m_cameras.get(), &StationCameras::connectionChecked, this,
        [this](int camera, bool connected) {
            if (connected)
                return;
            // Camera 1 gives status code 2 and camera 2 gives 3. stationDeviceLost keeps these
            // codes when that camera is later reported lost.
            m_statusCode = camera == 1 ? 2 : 3;
            m_prompts->informLocal(QStringLiteral("提示"),
                camera == 1
                    ? QStringLiteral("一号相机连接失败，请检查连接是否正常，电源是否开启？")
                    : QStringLiteral("二号相机连接失败，请检查连接是否正常，电源是否开启？"));
        });
    connect(m_cameras.get(), &StationCameras::pictureTaken, m_result.get(),
        &ResultPresenter::pictureTaken);
    // ResultPresenter asks through this lambda whether a camera's picture is still being taken.
    m_result->setPictureInFlight(
        [cameras = m_cameras.get()](int camera) { return cameras->captureInFlight(camera); });
    connect(m_cameras.get(), &StationCameras::cameraLost, this, [this](int camera) {
        qCWarning(lcStation).noquote()
            << LostDeviceList::name(
                   camera == 1 ? LostDeviceList::FrontCamera : LostDeviceList::RearCamera)
                + QStringLiteral("连接中断");
        stationDeviceLost(camera == 1 ? LostDeviceList::FrontCamera : LostDeviceList::RearCamera);
    });
    connect(m_cameras.get(), &StationCameras::cameraBack, this, [this](int camera) {
        stationDeviceRestored(
            camera == 1 ? LostDeviceList::FrontCamera : LostDeviceList::RearCamera);
    });
    // Both connections start at once. Their outcomes arrive later through connectionChecked.
    m_cameras->connectCamera(1);
    m_cameras->connectCamera(2);
}

void NoFramMain::capturePicture(int camera)
{
    if (!m_cameras)
        return;
    // The file is named after the camera number. For example, camera 2 becomes 2.jpg in the image
    // temp directory.
    const QString path
        = QDir(StationPaths::imageTempDir()).filePath(QStringLiteral("%1.jpg").arg(camera));
    // Camera 1 draws into the front image widget; any other number draws into the rear one.
    m_cameras->capturePicture(
        camera, path, camera == 1 ? ui->widget_FrontImage : ui->widget_RearImage);
}

void NoFramMain::openReferenceCheck()
{
    // Without the administrator right this slot does nothing.
    if (!AdminRights::allows("openReferenceCheck"))
        return;
    // The run and the panel are made on the first call and reused afterward. Later calls only show
    // the panel and raise it.
    if (!m_referencePanel) {
        m_referenceRun = std::make_unique<ReferenceCheckRun>(m_engine);
        ReferenceCheckPanel::Context context;
        // The check records the program and the event counters in force.
        context.software = [] { return SoftwareIdentification::current().text(); };
        context.counters = [] { return EventCounters::current().text(); };
        // Tells the workflow when the check takes passages, so that they are not handled as normal
        // measurements.
        context.takingPassages = [this](bool on) { m_workflow->setReferenceCheckRunning(on); };
        // Its passes get their axle distances as a measurement does.
        ReferenceCheckRun::AxleMeasurement axles;
        axles.available = [this] { return m_devices->measuresAxles(); };
        axles.arm = [this] { m_devices->armAxleSensor(); };
        axles.take = [this] { return m_devices->passageAxles(false); };
        m_referenceRun->setAxleMeasurement(axles);
        m_referencePanel = new ReferenceCheckPanel(*m_referenceRun, context, this);
    }
    m_referencePanel->show();
    m_referencePanel->raise();
}
