#pragma once

#include "station/CalibrationPanel.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <string>

class AuxiliaryDevices;
class Gantrix;
class LedSign;
class MissingFieldMarks;
class OperatorPrompts;
class PlatformLink;
class PlatformModeBoxes;
class QMutex;
class QWidget;
class ResultPresenter;
class ROD4Scanner;
class ROD4ScannerFront;
class SettingsEditors;
class StationIndicators;

namespace Ui {
class NoFramMain;
}

// The measuring workflow of the window: starting and stopping the system,
// the background, arming the station for the next vehicle, the feedback of
// the scanners during a passage, its result or failure, the offline test of a
// recorded passage and the command-file cycle of the line.
class MeasuringWorkflow : public QObject
{
    Q_OBJECT

public:
    // What the workflow works with; all of it outlives the workflow.
    struct Parts {
        QWidget *window = nullptr; // parent of the file chooser
        Ui::NoFramMain *ui = nullptr;
        Gantrix *engine = nullptr;
        QMutex *stationLock = nullptr;
        const OperatorPrompts *prompts = nullptr;
        StationIndicators *indicators = nullptr;
        ResultPresenter *result = nullptr;
        AuxiliaryDevices *devices = nullptr;
        SettingsEditors *settings = nullptr;
        PlatformLink *platformLink = nullptr;
        PlatformModeBoxes *modes = nullptr;
        LedSign *sign = nullptr;
        MissingFieldMarks *missingMarks = nullptr;
    };

    // Status codes for the remote host beyond the workflow's own: a running
    // device is lost (also when it ended a passage), and every lost device
    // streams again.
    static constexpr int DeviceFaultStatus = 15;
    static constexpr int DeviceBackStatus = 16;

    explicit MeasuringWorkflow(const Parts &parts);

    bool isSystemStarted() const { return m_systemStarted; }
    bool isBackgroundReady() const { return m_backgroundReady; }
    bool isOfflineTest() const { return m_offlineTest; }
    QString measureTime() const { return m_measureTime; }
    void setFixedPausesEnabled(bool enabled) { m_fixedPauses = enabled; }
    // While a reference check takes the passages, their results are not
    // shown or offered for saving here.
    void setReferenceCheckRunning(bool running) { m_referenceCheck = running; }
    // The station's line code, the start of every serial number.
    void setLineCode(const QString &lineCode) { m_lineCode = lineCode; }
    // The engine was shut down outside the workflow (the window closes).
    void systemShutDown() { m_systemStarted = false; }
    // Shows the buttons of a started or stopped system.
    void showStartedButtons(bool started);
    // What the scanners see now, for the calibration page.
    CalibrationPanel::LiveProfiles liveProfiles() const;

    // The line code of the station from the first row of table SETTING.
    static QString stationLineCode();

signals:
    // A line for the window's information label.
    void info(const QString &text);
    // A status code for the remote host.
    void statusCodeChanged(int code);
    // The 3D view: emptied for a new measurement or filled with the passage.
    void passageViewWanted(bool clearOnly);
    // A picture of camera 1 or 2 as the vehicle leaves.
    void pictureWanted(int camera);

public slots:
    void CvSystemInit();
    void CvSystemSystemShutdown();
    void CvSystemBuildBackground();
    void CvSystemReadBackground();
    void NewMeasurement();
    void StartMeasure();
    void OfflineTest();
    void AutoCheckTimer();

    void ScanComplete(int length, int width, int height, int leftfender, int rightfender,
        int cargoboxwidth, int cargoboxlength, std::string imagename);
    void Processing(QString text);
    void FileReadFailed();
    void VehicleSpeedIsOverSpeed();
    void NoVehicle();
    void SeveralVehicles();
    void NotMeasured(int reason, const QDateTime &seen);
    void LaneOccupied();
    void LaneEmpty();
    void DataError();
    void VehicleIn();
    void VehicleOut();
    void FrontScanning(int distance);
    void LeftScanning(int distance);
    void RightScanning(int distance);
    void FrontWaiting();
    void LeftWaiting();
    void RightWaiting();
    void LeftBackgroundOk();
    void RightBackgroundOk();
    void FrontSettingError(int code);
    void DeviceLostInPassage(int device);

private:
    void pause(int milliseconds);
    int referenceLength() const;
    void stopSystem();
    void backgroundLearned();
    void endOfPassageFailed(const QString &text);
    void clearJobFields();
    void drawSerialNumber();

    QWidget *m_window;
    Ui::NoFramMain *ui;
    Gantrix &m_engine;
    QMutex &m_stationLock;
    const OperatorPrompts *m_prompts;
    StationIndicators *m_indicators;
    ResultPresenter *m_result;
    AuxiliaryDevices *m_devices;
    SettingsEditors *m_settings;
    PlatformLink *m_platformLink;
    PlatformModeBoxes *m_modes;
    LedSign *m_sign;
    MissingFieldMarks *m_missingMarks;
    ROD4Scanner *m_left;
    ROD4Scanner *m_right;
    ROD4ScannerFront *m_front;

    QTimer m_autoCheckTimer;
    QString m_lineCode;
    QString m_measureTime;
    bool m_systemStarted = false;
    bool m_backgroundReady = false;
    bool m_leftBackgroundOk = false;
    bool m_rightBackgroundOk = false;
    bool m_offlineTest = false;
    bool m_autoCheckBusy = false;
    bool m_waitingForEmptyLane = false; // armed with a vehicle in the lane
    bool m_plateForThisVehicle = false; // le_plateNo was entered for the coming vehicle
    bool m_waitingForUnsavedResult = false; // the command-file cycle waits for the operator
    bool m_fixedPauses = true;
    bool m_referenceCheck = false;
};
