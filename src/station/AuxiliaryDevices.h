#pragma once

#include "foundation/AxleBlock.h"
#include "station/AxleEvaluation.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class AxleSensor;
class Gantrix;
class PassageAxleEvents;
class ROD4ScannerFront;
class SystemSettingPanel;
class WeighingUnit;
class QWidget;

namespace Ui {
class NoFramMain;
}

// The weighing unit and the axle-distance sensor: their options and editors
// on the settings page, their result rows in the window, the curb weight and
// the axle distances of a passage.
class AuxiliaryDevices : public QObject
{
    Q_OBJECT

public:
    // window: parent of the file chooser; front: the distance the axle
    // sensor's events are taken at.
    AuxiliaryDevices(QWidget *window, Ui::NoFramMain *ui, SystemSettingPanel *systemSetting,
        Gantrix &engine, ROD4ScannerFront *front);
    ~AuxiliaryDevices() override;

    // Opens the devices that are switched on, shows their rows and wires their editors.
    void setUpDevices();

    WeighingUnit *weighingUnit() const { return m_weighing.get(); }
    AxleSensor *axleSensor() const { return m_axleSensor.get(); }
    int currentWeight() const { return m_currentWeight; }
    const std::vector<AxleEvent> &axleEvents() const { return m_axleEvents; }

    // A live measurement starts: the sensor's line is flushed and polled. The
    // events that arrive while the engine's next passage is under way are
    // its axle events, however late the window polls or handles VehicleIn
    // and VehicleOut.
    void startAxlePolling();
    // Frees the passage's events; none are taken until the sensor is armed again.
    void freeAxleEvents();
    // The axle distances of the passage; offline: read its events back from
    // its record instead of writing them.
    void processAxleData(bool offline);
    // The same without showing them, for a passage that is no measurement
    // (a reference check's pass): the events still go into its record.
    AxleEvaluation::Result passageAxles(bool offline);
    // Axle distances are measured: the option is on and the sensor was opened.
    bool measuresAxles() const { return m_measureAxisDistance && m_axleSensor; }
    // The station was armed outside the measuring workflow: the sensor's
    // events count from the coming vehicle on.
    void armAxleSensor();

signals:
    // A line for the window's information label.
    void info(const QString &text);
    // The scale or the axle sensor (LostDeviceList numbers) lost and back.
    void deviceLost(int device);
    void deviceRestored(int device);

public slots:
    void WeightTimeOut();
    bool GetWeight();
    void AxisDistanceTimeOut();
    void showWeightRows(bool visible);
    void showAxleRows(bool visible);

    void setMeasureAxisDistance(bool on);
    void setMeasurePinPos(bool on);
    void setOffsetWheelPin(const QString &text);
    void setMeasureWeight(bool on);
    void setMeasureWeightAuto(bool on);
    void SetWeigthDataFile(const QString &path);
    void GetWeigthDataFile();
    void setCameraIP1(const QString &text);
    void setCameraIP2(const QString &text);
    void setCameraUser(const QString &text);
    void setCameraPassword(const QString &text);
    void setCameraSnapshotUrl(const QString &text);
    void setCameraTimeout(int milliseconds);
    void setCameraLiveInterval(int milliseconds);
    void setAxisDistanceComPort(const QString &text);
    void setAxisDistanceBaud(const QString &text);
    void setWeightComPort(const QString &text);
    void setWeigthBaud(const QString &text);

private:
    void wireDeviceEditors();
    void startWeighing();
    void scaleLost();
    // The scale's reading of the vehicle in the lane; nothing when the scale
    // is lost or has read nothing since the vehicle came (its entering frame).
    bool freshWeight(int &weight) const;
    template <typename T> T *deviceEditor(const char *name) const;

    QWidget *m_window;
    Ui::NoFramMain *ui;
    SystemSettingPanel *m_systemSetting;
    Gantrix &m_engine;
    ROD4ScannerFront *m_front;

    std::unique_ptr<WeighingUnit> m_weighing;
    std::unique_ptr<AxleSensor> m_axleSensor;
    std::unique_ptr<PassageAxleEvents> m_passageAxles;
    std::vector<AxleEvent> m_axleEvents;
    int m_currentWeight = 0;
    bool m_measureAxisDistance = false;
    bool m_measurePinPos = false;
    int m_offsetWheelPin = 50;
    bool m_measureWeight = false;
    bool m_measureWeightAuto = false;
    QString m_weightDataFile;
};
