#pragma once

#include <QObject>
#include <QString>

class CalibrationPanel;
class Gantrix;
class GLWidgetCalibration;
class SystemSettingPanel;
class QWidget;

// The editors of the settings and calibration pages: the table of their object
// names with the key and store of each, the stored values shown in them, the
// write of every change at once (in the user store or the station file) and
// the options the window keeps in step with them. The window's slots of the
// same names forward here.
class SettingsEditors : public QObject
{
    Q_OBJECT

public:
    // window: parent of the file choosers and notices; engine: takes the
    // speed limit at once.
    SettingsEditors(QWidget *window, Gantrix &engine, SystemSettingPanel *systemSetting,
        CalibrationPanel *calibration);

    // Shows the stored values in the editors, then wires them: showing a
    // value writes nothing.
    void setUp();

    bool measureFender() const { return m_measureFender; }
    bool measureCargobox() const { return m_measureCargobox; }
    int measureMethod() const { return m_measureMethod; }
    bool isAutoCheck() const { return m_autoCheck; }
    unsigned cmlPort() const { return m_cmlPort; }
    QString commandFilePath() const { return m_commandFilePath; }

    // Named calibration parameters of table CaliParameter.
    QString getParameterDB(const QString &paraname, const QString &dv);
    bool setParameterDB(const QString &paraname, const QString &v);

signals:
    // The station identity was stored with this line code.
    void lineCodeChanged(const QString &lineCode);

public slots:
    void setServerIP(const QString &text);
    void setServerPort(const QString &text);
    void setLocalIP(const QString &text);
    void setLocalPort(const QString &text);
    void setScannerIPLeft(const QString &text);
    void setScannerIPRight(const QString &text);
    void setScannerIPFront(const QString &text);
    void setScannerPort(const QString &text);
    void setPinDistanceComPort(const QString &text);
    void setLEDType(const QString &text);
    void setLEDPort(const QString &text);
    void setLEDBaudrate(const QString &text);
    void setLimitVelocity(const QString &text);
    void setMeasureFender(bool on);
    void setMeasureCargobox(bool on);
    void setMeasureMethod(bool);
    void setAutoCheck(bool on);
    void SetCommandFilePath(const QString &path);
    void GetCommandFilePath();
    void SetImagePath(const QString &path);
    void GetImagePath();
    void setEndpoint(const QString &text);
    void setSoap_action(const QString &text);
    void setSoap_action_w(const QString &text);
    void setJyjgbh(const QString &text);
    void setJkid(const QString &text);
    void setWebKey(const QString &text);
    void setGwjysbbh(const QString &text);
    void setJkxlh(const QString &text);
    void setWebNamespace(const QString &text);

    void setHeightLeft(int value);
    void setHeightRight(int value);
    void setOffsetLeft(int value);
    void setOffsetRight(int value);
    void setLeftStart(int value);
    void setLeftEnd(int value);
    void setLeftRotate(int value);
    void setRightStart(int value);
    void setRightEnd(int value);
    void setRightRotate(int value);
    void setHeightFront(int value);
    void setFrontStart(int value);
    void setFrontEnd(int value);
    void setFrontRotate(int value);
    void setLeftX(int value);
    void setLeftY(int value);
    void setRightX(int value);
    void setRightY(int value);
    void setFrontX(int value);
    void setFrontY(int value);
    void setFront2Start(int value);
    void setFrontFilterNum(int value);
    void setSideSetting(bool);
    void setFrontSetting(bool);

    void SetDepartment();

private:
    void showSettings();
    void wireSettings();
    template <class Editor> Editor *settingsEditor(const char *name) const;
    void storeCalibration(const char *key, int value);
    GLWidgetCalibration *calibrationView() const;

    QWidget *m_window;
    Gantrix &m_engine;
    SystemSettingPanel *m_systemSetting;
    CalibrationPanel *m_calibration;

    bool m_measureFender = false;
    bool m_measureCargobox = false;
    int m_measureMethod = 1;
    bool m_autoCheck = false;
    unsigned m_cmlPort = 8;
    QString m_commandFilePath;
};
