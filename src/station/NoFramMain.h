#pragma once

#include "engine/Gantrix.h"
#include "foundation/AxleBlock.h"
#include "platform/LimitJudgement.h"
#include "station/AuxiliaryDevices.h"
#include "station/CalibrationPanel.h"
#include "station/LostDeviceList.h"
#include "station/MeasuringWorkflow.h"
#include "station/OperatorPrompts.h"
#include "station/PanelChrome.h"
#include "station/PlatformModeBoxes.h"
#include "station/ReferenceCheckPanel.h"
#include "station/ReferenceCheckRun.h"
#include "station/RemoteControl.h"
#include "station/ResultPresenter.h"
#include "station/SettingsEditors.h"
#include "station/StationIndicators.h"

#include <QMutex>
#include <QRect>
#include <QWidget>

#include <array>
#include <memory>
#include <string>

class AxleSensor;
class GLWidget;
class GLWidgetCalibration;
class LedSign;
class MissingFieldMarks;
class ChangeUserPanel;
class PlatformLink;
struct PlatformMessage;
class PrintPreviewPanel;
class QLabel;
class ReportQueryPanel;
class StationCameras;
class SystemSettingPanel;
class UsersPanel;
class WeighingUnit;

namespace Ui {
class NoFramMain;
}

// The station's main window: the form, the frameless window's own events and
// the wiring of the classes that do the work (the measuring workflow, the
// result, the side panels, the indicators, the settings editors, the devices
// and the links to the line). Every slot the operator's buttons, the engine
// and the remote host reach is here, most of them handed on in one line. It is
// opened after a successful login and lives until the program ends.
class NoFramMain : public QWidget
{
    Q_OBJECT

public:
    // The side panels, the page pending a change of user, and the window
    // design's rectangles.
    using Panel = PanelChrome::Panel;
    using enum PanelChrome::Panel;
    using PendingPage = PanelChrome::PendingPage;
    using enum PanelChrome::PendingPage;
    static constexpr QRect PanelShown = PanelChrome::PanelShown;
    static constexpr QRect PanelHidden = PanelChrome::PanelHidden;
    static constexpr QRect ChangeUserShown = PanelChrome::ChangeUserShown;
    static constexpr QRect ChangeUserHidden = PanelChrome::ChangeUserHidden;
    static constexpr QRect View3DHome = PanelChrome::View3DHome;
    static constexpr int AnimationMs = PanelChrome::AnimationMs;
    // Status codes for the remote host: a running device is lost, and every
    // lost device streams again.
    static constexpr int DeviceFaultStatus = MeasuringWorkflow::DeviceFaultStatus;
    static constexpr int DeviceBackStatus = MeasuringWorkflow::DeviceBackStatus;

    explicit NoFramMain(const QString &operatorName, QWidget *parent = nullptr);
    // With the engine's drivers given (tests hand in fakes); missing ones are
    // the station's own drivers.
    NoFramMain(const QString &operatorName, Gantrix::Devices devices, QWidget *parent = nullptr);
    ~NoFramMain() override;

    QString operatorName() const;
    Gantrix &engine() { return m_engine; }
    // The reference-vehicle check of the calibration page (administrators);
    // made when first opened, nullptr before.
    ReferenceCheckPanel *referenceCheckPanel() const { return m_referencePanel; }

    int statusCode() const { return m_statusCode; }
    // The code left for the remote host by work outside the window (the report).
    void setStatusCode(int code) { m_statusCode = code; }
    bool isSystemStarted() const { return m_workflow->isSystemStarted(); }
    bool isBackgroundReady() const { return m_workflow->isBackgroundReady(); }
    bool isRemoteControl() const { return m_remoteControl; }
    int gaugeValue() const { return m_indicators->gaugeValue(); }
    bool isOfflineTest() const { return m_workflow->isOfflineTest(); }
    bool isPanelOpen(Panel panel) const { return m_chrome->isPanelOpen(panel); }
    int pendingPanel() const { return m_chrome->pendingPanel(); }
    QString measureTime() const { return m_workflow->measureTime(); }
    QByteArray imageName() const { return m_result->imageName(); }
    int bodyType() const { return m_result->bodyType(); }
    // Whether the window shows a stored record: one loaded from the query page,
    // or the shown result once it has been saved. A new measurement ends it.
    // The report reads the stored time and pictures while it is set.
    bool isStoredRecord() const { return m_result->isStoredRecord(); }
    // A record loaded from the database: its measured values are read-only
    // and it cannot be saved again.
    bool isLoadedRecord() const { return m_result->isLoadedRecord(); }
    QString storedTime() const { return m_result->storedTime(); }
    QString storedSerial() const { return m_result->storedSerial(); }
    const std::array<QString, 4> &storedPictures() const { return m_result->storedPictures(); }
    // The query page loaded the record of this serial number with this time
    // and these pictures; call before its values are filled in.
    void showLoadedRecord(
        const QString &serial, const QString &storedTime, const std::array<QString, 4> &pictures)
    {
        m_result->showLoadedRecord(serial, storedTime, pictures);
    }
    // A measured result is shown that has not been saved; before it is thrown
    // away, local control mode asks "当前测量结果尚未保存，是否放弃？".
    bool hasUnsavedResult() const { return m_result->hasUnsavedResult(); }
    bool confirmDiscardResult() const { return m_result->confirmDiscard(); }
    // The camera pictures of the shown result's passage.
    const std::array<QString, 2> &resultCameraPictures() const
    {
        return m_result->cameraPictures();
    }

    // The auxiliary devices: cameras, weighing unit, axle-distance sensor.
    StationCameras *cameras() const { return m_cameras.get(); }
    WeighingUnit *weighingUnit() const { return m_devices->weighingUnit(); }
    AxleSensor *axleSensor() const { return m_devices->axleSensor(); }
    int currentWeight() const { return m_devices->currentWeight(); }
    const std::vector<AxleEvent> &axleEvents() const { return m_devices->axleEvents(); }

    // The limit judgement of the values the window shows; results preset by the caller.
    void judgeResult(LimitJudgement::JudgeResult &result) const { m_result->judgeResult(result); }

    // Shows a stored passage in the 3D view; path is one side record of it
    // (used by the report panel while the 3D switch is on).
    void replayRecord(const QString &path);

    // The fixed pauses of the workflow (after a stop, before quitting, between
    // the camera pictures) are on by default; tests may skip them.
    void setFixedPausesEnabled(bool enabled)
    {
        m_fixedPauses = enabled;
        m_workflow->setFixedPausesEnabled(enabled);
    }

    // The answer of the frameless window to a press at pos: no edge (and not
    // over a child) means the window moves; an edge band resizes it.
    static Qt::Edges resizeEdgesAt(const QPoint &pos, const QSize &size);

signals:
    // The print buttons and the remote host ask for the report to be printed.
    void printRequested();

public slots:
    // "参考车检查" on the calibration page.
    void openReferenceCheck();
    void CvSystemInit() { m_workflow->CvSystemInit(); }
    void CvSystemSystemShutdown() { m_workflow->CvSystemSystemShutdown(); }
    void CvSystemBuildBackground() { m_workflow->CvSystemBuildBackground(); }
    void CvSystemReadBackground() { m_workflow->CvSystemReadBackground(); }
    void NewMeasurement() { m_workflow->NewMeasurement(); }
    void StartMeasure() { m_workflow->StartMeasure(); }
    void OfflineTest() { m_workflow->OfflineTest(); }
    void TimerListen() { }
    void AutoCheckTimer() { m_workflow->AutoCheckTimer(); }
    void ExitSystem();

    void ScanComplete(int length, int width, int height, int leftfender, int rightfender,
        int cargoboxwidth, int cargoboxlength, std::string imagename)
    {
        m_workflow->ScanComplete(length, width, height, leftfender, rightfender, cargoboxwidth,
            cargoboxlength, std::move(imagename));
    }
    void Processing(QString text) { m_workflow->Processing(text); }
    void FileReadFailed() { m_workflow->FileReadFailed(); }
    void VehicleSpeedIsOverSpeed() { m_workflow->VehicleSpeedIsOverSpeed(); }
    void NoVehicle() { m_workflow->NoVehicle(); }
    void SeveralVehicles() { m_workflow->SeveralVehicles(); }
    void NotMeasured(int reason, QDateTime seen) { m_workflow->NotMeasured(reason, seen); }
    void LaneOccupied() { m_workflow->LaneOccupied(); }
    void LaneEmpty() { m_workflow->LaneEmpty(); }
    void DataError() { m_workflow->DataError(); }
    void VehicleIn() { m_workflow->VehicleIn(); }
    void VehicleOut() { m_workflow->VehicleOut(); }
    void FrontScanning(int distance) { m_workflow->FrontScanning(distance); }
    void LeftScanning(int distance) { m_workflow->LeftScanning(distance); }
    void RightScanning(int distance) { m_workflow->RightScanning(distance); }
    void FrontWaiting() { m_workflow->FrontWaiting(); }
    void LeftWaiting() { m_workflow->LeftWaiting(); }
    void RightWaiting() { m_workflow->RightWaiting(); }
    void LeftBackgroundOk() { m_workflow->LeftBackgroundOk(); }
    void RightBackgroundOk() { m_workflow->RightBackgroundOk(); }
    void FrontSettingError(int code) { m_workflow->FrontSettingError(code); }
    void EngineNotice(QString title, QString text) { m_prompts->informLocal(title, text); }
    // Device supervision: a running device lost and back, a passage it ended,
    // and the link layer's messages.
    void DeviceLost(int device, QString reason);
    void DeviceRestored(int device);
    void DeviceLostInPassage(int device);
    // The window's own devices (LostDeviceList numbers) lost and back.
    void stationDeviceLost(int device);
    void stationDeviceRestored(int device);
    void LinkMessage(QString caption, QString text);

    void widget3DResize() { m_chrome->widget3DResize(); }
    void Change3D2D(bool threeD);
    void widget3DFrontView();
    void widget3DTopView();
    void widget3DLeftView();

    void widgetUsersInOut() { m_chrome->widgetUsersInOut(); }
    void widgetSystemSettingInOut() { m_chrome->widgetSystemSettingInOut(); }
    void widgetReportQueryInOut() { m_chrome->widgetReportQueryInOut(); }
    void widgetPrintPreviewInOut() { m_chrome->widgetPrintPreviewInOut(); }
    void widgetCalibrationInOut() { m_chrome->widgetCalibrationInOut(); }
    void widgetChangeUserInOut() { m_chrome->widgetChangeUserInOut(); }
    void ChangeUserLogin() { m_chrome->ChangeUserLogin(); }

    // Later work fills these: saving, printing, the job query, the remote link.
    void savedata() { m_result->savedata(); }
    void printHtml();
    void PreviewClose() { m_chrome->PreviewClose(); }
    bool QueryVehicleInfo();
    void ConnectNetChecked(bool b) { m_modes->ConnectNetChecked(b); }
    void CommandNetChecked(bool b) { m_modes->CommandNetChecked(b); }
    void VehicleTypeChange(const QString &text) { m_result->VehicleTypeChange(text); }
    void readPendingDatagrams() { m_remote->readPendingDatagrams(); }
    void UdpSenderData() { m_remote->UdpSenderData(); }
    void UdpSenderDataOrvel() { m_remote->UdpSenderDataOrvel(); }
    void SendDatagramOrvel(QByteArray &datagram) { m_remote->SendDatagramOrvel(datagram); }

    // Settings and calibration pages: every editor stores its value at once,
    // in the user store or the station file, and some apply it at once.
public:
    // Options the window keeps in step with the settings page.
    bool measureFender() const { return m_settings->measureFender(); }
    bool measureCargobox() const { return m_settings->measureCargobox(); }
    int measureMethod() const { return m_settings->measureMethod(); }
    bool isAutoCheck() const { return m_settings->isAutoCheck(); }
    unsigned cmlPort() const { return m_settings->cmlPort(); }
    QString commandFilePath() const { return m_settings->commandFilePath(); }

public slots:
    void setServerIP(const QString &text) { m_settings->setServerIP(text); }
    void setServerPort(const QString &text) { m_settings->setServerPort(text); }
    void setLocalIP(const QString &text) { m_settings->setLocalIP(text); }
    void setLocalPort(const QString &text) { m_settings->setLocalPort(text); }
    void setScannerIPLeft(const QString &text) { m_settings->setScannerIPLeft(text); }
    void setScannerIPRight(const QString &text) { m_settings->setScannerIPRight(text); }
    void setScannerIPFront(const QString &text) { m_settings->setScannerIPFront(text); }
    void setScannerPort(const QString &text) { m_settings->setScannerPort(text); }
    void setPinDistanceComPort(const QString &text) { m_settings->setPinDistanceComPort(text); }
    void setLEDType(const QString &text) { m_settings->setLEDType(text); }
    void setLEDPort(const QString &text) { m_settings->setLEDPort(text); }
    void setLEDBaudrate(const QString &text) { m_settings->setLEDBaudrate(text); }
    void setLimitVelocity(const QString &text) { m_settings->setLimitVelocity(text); }
    void setMeasureFender(bool on) { m_settings->setMeasureFender(on); }
    void setMeasureCargobox(bool on) { m_settings->setMeasureCargobox(on); }
    void setMeasureMethod(bool on) { m_settings->setMeasureMethod(on); }
    void setAutoCheck(bool on) { m_settings->setAutoCheck(on); }
    void SetCommandFilePath(const QString &path) { m_settings->SetCommandFilePath(path); }
    void GetCommandFilePath() { m_settings->GetCommandFilePath(); }
    void SetImagePath(const QString &path) { m_settings->SetImagePath(path); }
    void GetImagePath() { m_settings->GetImagePath(); }
    void setEndpoint(const QString &text) { m_settings->setEndpoint(text); }
    void setSoap_action(const QString &text) { m_settings->setSoap_action(text); }
    void setSoap_action_w(const QString &text) { m_settings->setSoap_action_w(text); }
    void setJyjgbh(const QString &text) { m_settings->setJyjgbh(text); }
    void setJkid(const QString &text) { m_settings->setJkid(text); }
    void setWebKey(const QString &text) { m_settings->setWebKey(text); }
    void setGwjysbbh(const QString &text) { m_settings->setGwjysbbh(text); }
    void setJkxlh(const QString &text) { m_settings->setJkxlh(text); }
    void setWebNamespace(const QString &text) { m_settings->setWebNamespace(text); }

    void setHeightLeft(int value) { m_settings->setHeightLeft(value); }
    void setHeightRight(int value) { m_settings->setHeightRight(value); }
    void setOffsetLeft(int value) { m_settings->setOffsetLeft(value); }
    void setOffsetRight(int value) { m_settings->setOffsetRight(value); }
    void setLeftStart(int value) { m_settings->setLeftStart(value); }
    void setLeftEnd(int value) { m_settings->setLeftEnd(value); }
    void setLeftRotate(int value) { m_settings->setLeftRotate(value); }
    void setRightStart(int value) { m_settings->setRightStart(value); }
    void setRightEnd(int value) { m_settings->setRightEnd(value); }
    void setRightRotate(int value) { m_settings->setRightRotate(value); }
    void setHeightFront(int value) { m_settings->setHeightFront(value); }
    void setFrontStart(int value) { m_settings->setFrontStart(value); }
    void setFrontEnd(int value) { m_settings->setFrontEnd(value); }
    void setFrontRotate(int value) { m_settings->setFrontRotate(value); }
    void setLeftX(int value) { m_settings->setLeftX(value); }
    void setLeftY(int value) { m_settings->setLeftY(value); }
    void setRightX(int value) { m_settings->setRightX(value); }
    void setRightY(int value) { m_settings->setRightY(value); }
    void setFrontX(int value) { m_settings->setFrontX(value); }
    void setFrontY(int value) { m_settings->setFrontY(value); }
    void setFront2Start(int value) { m_settings->setFront2Start(value); }
    void setFrontFilterNum(int value) { m_settings->setFrontFilterNum(value); }
    void setSideSetting(bool on) { m_settings->setSideSetting(on); }
    void setFrontSetting(bool on) { m_settings->setFrontSetting(on); }

    void SetDepartment() { m_settings->SetDepartment(); }
    // Named calibration parameters of table CaliParameter.
    QString getParameterDB(QString paraname, QString dv)
    {
        return m_settings->getParameterDB(paraname, dv);
    }
    bool setParameterDB(QString paraname, QString v)
    {
        return m_settings->setParameterDB(paraname, v);
    }

    // Weighing, axle distances and their result rows.
    void WeightTimeOut() { m_devices->WeightTimeOut(); }
    bool GetWeight() { return m_devices->GetWeight(); }
    void AxisDistanceTimeOut() { m_devices->AxisDistanceTimeOut(); }
    void showWeightRows(bool visible) { m_devices->showWeightRows(visible); }
    void showAxleRows(bool visible) { m_devices->showAxleRows(visible); }

    // Settings page: the cameras, the weighing unit and the axle sensor.
    void setMeasureAxisDistance(bool on) { m_devices->setMeasureAxisDistance(on); }
    void setMeasurePinPos(bool on) { m_devices->setMeasurePinPos(on); }
    void setOffsetWheelPin(const QString &text) { m_devices->setOffsetWheelPin(text); }
    void setMeasureWeight(bool on) { m_devices->setMeasureWeight(on); }
    void setMeasureWeightAuto(bool on) { m_devices->setMeasureWeightAuto(on); }
    void SetWeigthDataFile(const QString &path) { m_devices->SetWeigthDataFile(path); }
    void GetWeigthDataFile() { m_devices->GetWeigthDataFile(); }
    void setCameraIP1(const QString &text) { m_devices->setCameraIP1(text); }
    void setCameraIP2(const QString &text) { m_devices->setCameraIP2(text); }
    void setCameraUser(const QString &text) { m_devices->setCameraUser(text); }
    void setCameraPassword(const QString &text) { m_devices->setCameraPassword(text); }
    void setCameraSnapshotUrl(const QString &text) { m_devices->setCameraSnapshotUrl(text); }
    void setCameraTimeout(int milliseconds) { m_devices->setCameraTimeout(milliseconds); }
    void setCameraLiveInterval(int milliseconds) { m_devices->setCameraLiveInterval(milliseconds); }
    void setAxisDistanceComPort(const QString &text) { m_devices->setAxisDistanceComPort(text); }
    void setAxisDistanceBaud(const QString &text) { m_devices->setAxisDistanceBaud(text); }
    void setWeightComPort(const QString &text) { m_devices->setWeightComPort(text); }
    void setWeigthBaud(const QString &text) { m_devices->setWeigthBaud(text); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void construct();
    void wireButtons();
    void wireEngine();
    void createWorkflow();
    void connectDeviceSignal(QObject *device, const char *signal, const char *slot);
    void installValidators();

    // Workflow helpers.
    void info(const QString &text);
    void pause(int milliseconds);
    // Names every lost device in the status label.
    void showLostDevices();

    // Hooks into later work: each is the one call its feature makes here.
    void signResult(const QString &header, const QString &dimensionText);
    void uploadToPlatform();
    void sendResultDatagram();
    void updateResultDatabase(const QDateTime &saveTime);
    void showPlatformMessage(const PlatformMessage &message);
    void signWelcome();
    void signGoodbye(bool remoteExit);
    void connectCameras();
    void capturePicture(int camera);
    void showPassageIn3D(bool clearOnly);

    void leave(bool remoteExit);

    std::unique_ptr<Ui::NoFramMain> ui;
    QString m_operatorName;

    // Shared by the scanner threads and the engine; outlives the engine.
    QMutex m_stationLock;
    std::unique_ptr<ReferenceCheckRun> m_referenceRun;
    ReferenceCheckPanel *m_referencePanel = nullptr;
    Gantrix m_engine;
    std::unique_ptr<OperatorPrompts> m_prompts;
    // The shown result and its saving.
    std::unique_ptr<ResultPresenter> m_result;
    // The engine's drivers.
    ROD4Scanner *m_left = nullptr;
    ROD4Scanner *m_right = nullptr;
    ROD4ScannerFront *m_front = nullptr;

    // The side panels (children of the window).
    PanelChrome *m_chrome = nullptr;
    SettingsEditors *m_settings = nullptr;
    MissingFieldMarks *m_missingMarks = nullptr;

    PlatformLink *m_platformLink = nullptr;
    PlatformModeBoxes *m_modes = nullptr;
    RemoteControl *m_remote = nullptr;
    LedSign *m_sign = nullptr;

    bool m_remoteControl = false;
    bool m_fixedPauses = true;
    bool m_leaving = false;
    int m_statusCode = 0;
    static constexpr int RecentInfoKept = 5;
    QStringList m_recentInfo;
    LostDeviceList m_lostDevices;
    QString m_passageCutText; // the status text of a passage lost devices ended
    std::unique_ptr<StationIndicators> m_indicators;
    GLWidget *m_view3D = nullptr; // `widget_3D` when OpenGL is available
    bool m_storedRecordShown = false; // the 3D view shows a replayed record

    // Auxiliary devices (created at start-up or by the settings page).
    std::unique_ptr<StationCameras> m_cameras;
    std::unique_ptr<AuxiliaryDevices> m_devices;
    // The measuring workflow; declared last, so it goes first.
    std::unique_ptr<MeasuringWorkflow> m_workflow;
};
