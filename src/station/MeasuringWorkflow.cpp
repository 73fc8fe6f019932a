#include "station/MeasuringWorkflow.h"

#include "acquisition/ROD4Scanner.h"
#include "acquisition/ROD4ScannerFront.h"
#include "engine/DeviceSupervisor.h"
#include "engine/Gantrix.h"
#include "engine/PassageResult.h"
#include "foundation/LoggingCategories.h"
#include "foundation/StationPaths.h"
#include "foundation/UserSettings.h"
#include "platform/CommandFile.h"
#include "records/DailySerialCounter.h"
#include "station/AuxiliaryDevices.h"
#include "station/LedSign.h"
#include "station/LostDeviceList.h"
#include "station/MissingFieldMarks.h"
#include "station/OperatorPrompts.h"
#include "station/PlatformLink.h"
#include "station/PlatformModeBoxes.h"
#include "station/ResultDisplay.h"
#include "station/ResultPresenter.h"
#include "station/SettingsEditors.h"
#include "station/StationIndicators.h"
#include "ui_NoFramMain.h"

#include <QDate>
#include <QDateTime>
#include <QFileDialog>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

MeasuringWorkflow::MeasuringWorkflow(const Parts &parts)
    : m_window(parts.window)
    , ui(parts.ui)
    , m_engine(*parts.engine)
    , m_stationLock(*parts.stationLock)
    , m_prompts(parts.prompts)
    , m_indicators(parts.indicators)
    , m_result(parts.result)
    , m_devices(parts.devices)
    , m_settings(parts.settings)
    , m_platformLink(parts.platformLink)
    , m_modes(parts.modes)
    , m_sign(parts.sign)
    , m_missingMarks(parts.missingMarks)
    , m_left(parts.engine->LeftScanner())
    , m_right(parts.engine->RightScanner())
    , m_front(parts.engine->FrontScanner())
{
    // The command-file cycle.
    m_autoCheckTimer.setInterval(500);
    connect(&m_autoCheckTimer, &QTimer::timeout, this, &MeasuringWorkflow::AutoCheckTimer);
    // The plate belongs to the coming vehicle once it is typed or fetched for it.
    connect(
        ui->le_plateNo, &QLineEdit::textChanged, this, [this] { m_plateForThisVehicle = true; });
}

QString MeasuringWorkflow::stationLineCode()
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

void MeasuringWorkflow::pause(int milliseconds)
{
    if (m_fixedPauses)
        QThread::msleep(milliseconds);
}

int MeasuringWorkflow::referenceLength() const
{
    bool ok = false;
    const int length = ui->le_length->text().toInt(&ok);
    return ok && length > 0 ? length : 0;
}

void MeasuringWorkflow::showStartedButtons(bool started)
{
    ui->tb_SystemInit->setText(started ? QStringLiteral("系统关闭") : QStringLiteral("系统启动"));
    ui->tb_SystemInit->setIcon(
        QIcon(started ? QStringLiteral(":/Corvanta/Resources/button_turn_off.png")
                      : QStringLiteral(":/Corvanta/Resources/button_turn_on.png")));
    ui->tb_SystemInit->setChecked(started);
    ui->tb_BuildBackground->setEnabled(started);
}

// ---------------------------------------------------------------- system

void MeasuringWorkflow::stopSystem()
{
    emit info(QStringLiteral("系统关闭中..."));
    m_engine.ShutdownSystem();
    pause(1000);
    if (m_engine.Status() == 1) {
        m_indicators->setAllLamps(StationIndicators::Red);
        emit info(QStringLiteral("系统已关闭！"));
        showStartedButtons(false);
        m_systemStarted = false;
        if (m_sign)
            m_sign->idle();
    } else {
        emit info(QStringLiteral("系统关闭时遇到问题！"));
    }
}

void MeasuringWorkflow::CvSystemInit()
{
    if (m_systemStarted) {
        // An unsaved result and a passage being measured are only given up
        // when the operator says so.
        if (!m_result->confirmDiscard()) {
            ui->tb_SystemInit->setChecked(true);
            return;
        }
        if (m_engine.Status() == 9
            && !m_prompts->askYesNo(QStringLiteral("请确认"),
                QStringLiteral("系统正在测量，是否结束测量并关闭系统？"))) {
            ui->tb_SystemInit->setChecked(true);
            return;
        }
        m_result->discardResult();
        stopSystem();
        return;
    }
    emit info(QStringLiteral("系统启动中..."));
    m_engine.ShutdownSystem();
    // The engine starts again without a background; so does the window.
    m_backgroundReady = m_leftBackgroundOk = m_rightBackgroundOk = false;
    m_indicators->setBackgroundIcon(false);
    m_systemStarted = m_engine.InitSystem();
    if (m_engine.Status() == 3) {
        m_indicators->setAllLamps(StationIndicators::Green);
        emit info(QStringLiteral("系统启动成功！"));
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
        emit info(QStringLiteral("系统启动遇到问题，请再次尝试启动！"));
        return;
    }
    emit info(QStringLiteral("系统启动遇到问题（%1），请再次尝试启动！")
                  .arg(failures.join(QStringLiteral("；"))));
    m_prompts->informLocal(QStringLiteral("系统启动"),
        QStringLiteral("以下设备未能启动：\n%1").arg(failures.join('\n')));
}

void MeasuringWorkflow::DeviceLostInPassage(int device)
{
    if (m_referenceCheck)
        return;
    ui->tb_save->setEnabled(false);
    m_indicators->setGauge(0);
    // Every device lost by now is named, not only the one that ended it.
    QList<int> lost;
    for (int d = 0; d < DeviceSupervisor::DeviceCount; ++d) {
        if (d == device || m_engine.Supervisor().isLost(d))
            lost << d;
    }
    endOfPassageFailed(LostDeviceList::passageCutText(
        LostDeviceList::joinedNames(lost) + QStringLiteral("连接中断")));
    emit statusCodeChanged(DeviceFaultStatus);
}

void MeasuringWorkflow::CvSystemSystemShutdown()
{
    stopSystem();
    ui->tb_SystemInit->setChecked(false);
    ui->tb_SystemInit->setEnabled(true);
}

void MeasuringWorkflow::CvSystemBuildBackground()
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
    emit info(QStringLiteral("系统正在创建测量环境背景，请稍候..."));
    ui->tb_next->setEnabled(false);
    ui->tb_Start->setEnabled(false);
    m_engine.BuildBackground();
    ui->tb_save->setEnabled(false);
}

void MeasuringWorkflow::LeftBackgroundOk()
{
    m_leftBackgroundOk = true;
    m_indicators->setLamp(ui->tb_LeftScaner, StationIndicators::Green);
    backgroundLearned();
}

void MeasuringWorkflow::RightBackgroundOk()
{
    m_rightBackgroundOk = true;
    m_indicators->setLamp(ui->tb_RightScaner, StationIndicators::Green);
    backgroundLearned();
}

void MeasuringWorkflow::backgroundLearned()
{
    if (!m_leftBackgroundOk || !m_rightBackgroundOk || m_backgroundReady)
        return;
    m_indicators->setBackgroundIcon(true);
    emit info(QStringLiteral("创建测量环境背景成功..."));
    m_backgroundReady = true;
    ui->tb_next->setEnabled(true);
    ui->tb_Start->setEnabled(true);
    if (m_settings->isAutoCheck()) {
        m_prompts->inform(QStringLiteral("提示"), QStringLiteral("系统开始侦听控制指令"));
        m_autoCheckBusy = false;
        m_autoCheckTimer.start();
    }
}

void MeasuringWorkflow::CvSystemReadBackground()
{
    if (m_engine.LoadBackground()) {
        m_indicators->setBackgroundIcon(true);
        emit info(QStringLiteral("读取测量环境背景成功..."));
        m_backgroundReady = true;
        ui->tb_next->setEnabled(true);
        ui->tb_Start->setEnabled(true);
    } else {
        m_indicators->setBackgroundIcon(false);
        emit info(QStringLiteral("读取测量环境背景失败，请确认已保存背景数据"));
        m_backgroundReady = false;
    }
}

// ---------------------------------------------------------------- measuring

void MeasuringWorkflow::NewMeasurement()
{
    // A measured result is not thrown away unsaved without the operator's word.
    if (!m_result->confirmDiscard())
        return;
    m_result->clearStoredRecord();
    ui->tb_save->setEnabled(false);
    m_indicators->setGauge(0);
    m_devices->freeAxleEvents();

    if (!(m_systemStarted && m_backgroundReady)) {
        emit statusCodeChanged(13);
        m_prompts->informLocal(
            QStringLiteral("提示"), QStringLiteral("设备未启动，或者环境背景未创建？"));
        return;
    }

    const int status = m_engine.Status();
    if (status == 9) {
        emit statusCodeChanged(14);
        if (!m_prompts->isRemoteControl()) {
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
        emit info(QStringLiteral("进入待检状态，点击“开始测量”按键测量！"));
        m_indicators->setAllLamps(StationIndicators::Green);
        ui->tb_Start->setEnabled(true);
        ui->widget_FrontImage->hide();
        ui->widget_RearImage->hide();
        // The coming vehicle's plate is not known yet; the field still holds
        // the last vehicle's.
        if (m_sign)
            m_sign->stopBeforeLine(QString());
    }

    m_result->forgetPassage();
    clearJobFields();
    // Typed in by the operator for each vehicle: nothing of the last job is
    // carried into the next.
    if (!m_prompts->isRemoteControl() && !PlatformModeBoxes::platformMode()
        && !PlatformModeBoxes::commandFileMode()) {
        for (QLineEdit *field : { ui->le_plateNo, ui->le_VIN, ui->le_VehicleOwner, ui->le_CheckNo })
            field->clear();
    }
    m_plateForThisVehicle = false;
    if (!PlatformModeBoxes::platformMode()) {
        drawSerialNumber();
        ui->tb_Start->setEnabled(true);
    }
    ui->cb_VehicleType->setEnabled(true);
    ui->cb_VehicleType->setCurrentIndex(0);
    ui->cb_CheckType->setEnabled(true);

    if (UserSettings::optionFlag("V1.0/CheckAxisDisatnce")
        && UserSettings::optionFlag("V1.0/AxisMeasurePinPos")) {
        m_engine.ResetLightCurtain();
        pause(100);
    }
    m_engine.ClearPresence();
    emit passageViewWanted(true);
}

// What the scanners see now, for the calibration page.
CalibrationPanel::LiveProfiles MeasuringWorkflow::liveProfiles() const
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

void MeasuringWorkflow::clearJobFields()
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
    if (PlatformModeBoxes::platformMode())
        m_modes->disablePlatformFields();
}

void MeasuringWorkflow::drawSerialNumber()
{
    const QDate today = QDate::currentDate();
    // A new day restarts the counter even when the station ran over midnight.
    const int number = DailySerialCounter::restore(today);
    ui->le_Serialnumber->setText(m_lineCode + today.toString(QStringLiteral("yyyyMMdd"))
        + QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0')));
    DailySerialCounter::advance();
}

void MeasuringWorkflow::StartMeasure()
{
    if (ui->cb_VehicleType->currentText().trimmed().isEmpty()) {
        emit statusCodeChanged(11);
        m_prompts->informLocal(
            QStringLiteral("开始测量"), QStringLiteral("开始测量前，请选择正确的车型！"));
        return;
    }
    if (PlatformModeBoxes::commandFileMode())
        m_platformLink->consumeCommandFile();
    if (PlatformModeBoxes::platformMode() && !m_platformLink->isVehicleInfoRetrieved()) {
        m_prompts->inform(QStringLiteral("提示"),
            QStringLiteral("联网测量前必须联网检索到本车辆信息，且确保有外廓尺寸检测项目！"));
        return;
    }
    // The next passage replaces the shown result: an unsaved one only with
    // the operator's word.
    if (!m_result->confirmDiscard())
        return;
    m_result->discardResult();
    // Every result is saved under a serial number: one is drawn now when the
    // operator started without "下一次测量".
    if (!PlatformModeBoxes::platformMode() && ui->le_Serialnumber->text().trimmed().isEmpty())
        drawSerialNumber();
    m_measureTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    m_offlineTest = false;
    // Armed before the engine: the engine's next passage is this measurement's.
    m_devices->startAxlePolling();

    if (m_engine.StartMeasure()) {
        m_waitingForEmptyLane = false;
        // Pictures are taken as this passage's vehicle leaves; none before.
        ResultPresenter::removeUnclaimedCameraPictures();
        ui->tb_Start->setEnabled(false);
        emit info(QStringLiteral("系统测量中，请耐心等待..."));
        m_indicators->setAllLamps(StationIndicators::Blue);
        // The sign names the plate only when it was entered for this vehicle.
        if (m_sign)
            m_sign->controlSpeed(m_plateForThisVehicle ? ui->le_plateNo->text() : QString());
        return;
    }
    emit statusCodeChanged(12);
    m_prompts->informLocal(QStringLiteral("开始测量"),
        QStringLiteral("设备没有准备就绪，无法开始测量。\n请确保上次测量已完成，测试背景已建立！"));
    emit info(QStringLiteral("系统测量遇到问题，请再次尝试启动！"));
}

// ---------------------------------------------------------------- passage

// Feedback of the scanner threads still queued when the system stopped is
// dropped: the lamps keep saying stopped.
void MeasuringWorkflow::FrontScanning(int distance)
{
    if (!m_systemStarted)
        return;
    m_indicators->toggleLamp(ui->tb_FrontScaner);
    // While a vehicle in the lane is waited out, the label keeps saying so.
    if (!m_waitingForEmptyLane)
        emit info(QStringLiteral("车辆检测中，距离%1mm").arg(distance));
}

void MeasuringWorkflow::LeftScanning(int distance)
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

void MeasuringWorkflow::RightScanning(int)
{
    if (!m_systemStarted)
        return;
    m_indicators->toggleLamp(ui->tb_RightScaner);
}

void MeasuringWorkflow::FrontWaiting()
{
    if (!m_systemStarted)
        return;
    m_indicators->setLamp(ui->tb_FrontScaner, StationIndicators::Green);
}

void MeasuringWorkflow::LeftWaiting()
{
    if (!m_systemStarted)
        return;
    m_indicators->setLamp(ui->tb_LeftScaner, StationIndicators::Green);
}

void MeasuringWorkflow::RightWaiting()
{
    if (!m_systemStarted)
        return;
    m_indicators->setLamp(ui->tb_RightScaner, StationIndicators::Green);
}

void MeasuringWorkflow::FrontSettingError(int code)
{
    emit info(QStringLiteral("前置雷达设置异常，代码:%1").arg(code));
}

void MeasuringWorkflow::Processing(QString text)
{
    emit info(text);
    if (referenceLength() > 0 && text == QStringLiteral("准备预处理数据"))
        m_indicators->setGauge(90);
}

// The measured vehicle enters. Its axle events are those that arrived while it
// was in the lane, however late this is handled.
void MeasuringWorkflow::VehicleIn()
{
    m_waitingForEmptyLane = false;
}

void MeasuringWorkflow::VehicleOut()
{
    emit pictureWanted(1);
    pause(50);
    emit pictureWanted(2);
}

void MeasuringWorkflow::ScanComplete(int length, int width, int height, int leftfender,
    int rightfender, int cargoboxwidth, int cargoboxlength, std::string imagename)
{
    // A reference check takes its passes itself: they are no measurement to save.
    if (m_referenceCheck)
        return;
    // A fresh result replaces whatever stored record was shown.
    const bool offline = m_offlineTest;
    m_result->clearStoredRecord();
    m_result->takePassage(QByteArray::fromStdString(imagename), m_engine.RecordPrefix());
    // The plate shown was this vehicle's; the next one needs its own.
    m_plateForThisVehicle = false;
    if (UserSettings::optionFlag("V1.0/CheckAxisDisatnce")) {
        m_devices->processAxleData(m_offlineTest);
        m_offlineTest = false;
    }
    // Read automatically, the curb weight is read as the passage ends; a
    // recorded passage measured again has no live weight.
    if (!offline && UserSettings::optionFlag("V1.0/MeasureWeight")
        && UserSettings::optionFlag("V1.0/CheckWeight"))
        m_devices->GetWeight();
    m_result->showResult(
        length, width, height, leftfender, rightfender, cargoboxwidth, cargoboxlength);
    ui->cb_VehicleType->setEnabled(false);
    ui->cb_CheckType->setEnabled(false);
    ui->tb_Start->setEnabled(false);
    ui->tb_print->setEnabled(true);
    ui->tb_save->setEnabled(true);
    emit passageViewWanted(false);
    emit info(ResultDisplay::completedText());
    if (PlatformModeBoxes::commandFileMode()) {
        m_platformLink->writeCommandFileResult();
        if (m_settings->isAutoCheck()) {
            m_result->savedata();
            m_autoCheckBusy = false;
        }
    }
    if (referenceLength() > 0)
        m_indicators->setGauge(100);
}

void MeasuringWorkflow::endOfPassageFailed(const QString &text)
{
    ui->cb_VehicleType->setEnabled(false);
    ui->tb_Start->setEnabled(false);
    ui->tb_next->setEnabled(true);
    emit info(text);
}

void MeasuringWorkflow::DataError()
{
    if (m_referenceCheck)
        return;
    endOfPassageFailed(QStringLiteral("测量未完成（DE），请重新测量"));
}

void MeasuringWorkflow::FileReadFailed()
{
    if (m_referenceCheck)
        return;
    endOfPassageFailed(QStringLiteral("测量未完成（FE），请重新测量"));
}

void MeasuringWorkflow::VehicleSpeedIsOverSpeed()
{
    if (m_referenceCheck)
        return;
    endOfPassageFailed(QStringLiteral("测量未完成（超过限定车速），请重新测量"));
    if (m_sign)
        m_sign->overSpeed();
    m_prompts->inform(
        QStringLiteral("提示"), QStringLiteral("测量未完成（车辆超过限定车速），请重新测量"));
}

// The passage's frames held no whole vehicle: nothing is shown as a result.
void MeasuringWorkflow::NoVehicle()
{
    if (m_referenceCheck)
        return;
    ui->tb_save->setEnabled(false);
    endOfPassageFailed(QStringLiteral("未测到完整车辆，请重新测量"));
    if (m_sign)
        m_sign->noVehicle();
}

// The passage held more than one vehicle: nothing is shown as a result.
void MeasuringWorkflow::SeveralVehicles()
{
    if (m_referenceCheck)
        return;
    ui->tb_save->setEnabled(false);
    endOfPassageFailed(QStringLiteral("测量未完成（多辆车辆），请重新测量"));
}

// A vehicle went by without a passage of its own; the station goes on as it
// was (armed or not), the operator learns of it.
void MeasuringWorkflow::NotMeasured(int reason, const QDateTime &seen)
{
    emit info(QStringLiteral("车辆未测量（%1，%2）")
                  .arg(QString::fromUtf8(PassageResult::reasonText(reason)),
                      seen.toString(QStringLiteral("HH:mm:ss"))));
}

// Armed while a vehicle is in the lane: it is waited out, the next one measured.
void MeasuringWorkflow::LaneOccupied()
{
    m_waitingForEmptyLane = true;
    emit info(QStringLiteral("车道内有车辆，请等待车辆驶离"));
}

void MeasuringWorkflow::LaneEmpty()
{
    if (!m_waitingForEmptyLane)
        return;
    m_waitingForEmptyLane = false;
    emit info(QStringLiteral("系统测量中，请耐心等待..."));
}

void MeasuringWorkflow::OfflineTest()
{
    m_offlineTest = true;
    const QString path = QFileDialog::getOpenFileName(
        m_window, QStringLiteral("打开离线文件"), QString(), QStringLiteral("Datas (*.rec)"));
    if (path.size() < 5) {
        // Cancelled: there is nothing to measure.
        return;
    }
    // A live passage being processed on a scanner thread holds the station
    // lock; the window never waits for it.
    if (!m_stationLock.tryLock()) {
        emit info(QStringLiteral("正在处理当前测量，请稍后再进行离线测试"));
        return;
    }
    // A live passage is measured on the engine's pipeline thread.
    if (m_engine.Busy()) {
        m_stationLock.unlock();
        emit info(QStringLiteral("正在处理当前测量，请稍后再进行离线测试"));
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

void MeasuringWorkflow::AutoCheckTimer()
{
    if (m_autoCheckBusy || !PlatformModeBoxes::commandFileMode() || m_platformLink->isBusy())
        return;
    if (!CommandFile::exists(
            StationPaths::fromWindowsPath(UserSettings::optionText("V1.0/CommandNetFilePath"))))
        return;
    // An unsaved result waits for the operator (saved, or given up with
    // "下一次测量"); the next job is not taken over it.
    if (m_result->hasUnsavedResult() && !m_prompts->isRemoteControl()) {
        if (!m_waitingForUnsavedResult)
            emit info(QStringLiteral("当前测量结果尚未保存，请保存或放弃后再进行下一次测量"));
        m_waitingForUnsavedResult = true;
        return;
    }
    m_waitingForUnsavedResult = false;
    NewMeasurement();
    if (m_platformLink->QueryVehicleInfo()) {
        m_autoCheckBusy = true;
        StartMeasure();
    }
}
