#include "foundation/UserDefaults.h"

#include <QHash>

QString UserDefaults::value(const QString &key)
{
    static const QHash<QString, QString> defaults = {
        { "V1.0/LocalIP", "127.0.0.1" },
        { "V1.0/LocalPort", "9966" },
        { "V1.0/ServerIP", "127.0.0.1" },
        { "V1.0/ServerPort", "7788" },
        { "V1.0/FrontCameraIP", "192.168.1.31" },
        { "V1.0/RearCameraIP", "192.168.1.32" },
        { "V1.0/CameraUser", "system" },
        // No factory password is built in: the installer enters the cameras' one.
        { "V1.0/CameraPassword", "" },
        // Snapshot address of the cameras, "%1" standing for a camera's
        // address; empty: the station has no cameras.
        { "V1.0/CameraSnapshotUrl", "" },
        { "V1.0/CameraTimeout", "3000" },
        { "V1.0/CameraLiveInterval", "500" },
        { "V1.0/AxisDistancePort", "3" },
        { "V1.0/AxisDistanceBaud", "9600" },
        { "V1.0/CheckAxisDisatnce", "0" },
        { "V1.0/AxisMeasurePinPos", "0" },
        { "V1.0/OffsetWheelPin", "50" },
        { "V1.0/WeightComPort", "5" },
        { "V1.0/WeightBaud", "4800" },
        { "V1.0/CheckWeight", "0" },
        { "V1.0/MeasureWeight", "0" },
        { "V1.0/MeasureWeightFile", "../GetWeight/Weight.txt" },
        { "V1.0/MeasureFender", "0" },
        { "V1.0/MeasureCargobox", "0" },
        { "V1.0/MeasureMethod", "1" },
        { "V1.0/ImagePath", "C:\\GxTemp" },
        { "V1.0/Netmode", "1" },
        { "V1.0/ConnectNetmode", "1" },
        { "V1.0/CommandNetmode", "1" },
        { "V1.0/CommandNetFilePath", "c:/Program Files/" },
        { "V1.0/AutoCheck", "0" },
        // Platform link: placeholders on the local host until the platform
        // issues the station its address and identifiers.
        { "V1.0/Endpoint", "http://127.0.0.1:8080/jcjklw/services/jcjkService?wsdl" },
        { "V1.0/Soap_action", "http://127.0.0.1:8080/jcjklw/services/jcjkService/queryObjectXml" },
        { "V1.0/Soap_action_w",
            "http://127.0.0.1:8080/jcjklw/services/jcjkService/writeObjectXml" },
        // XML namespace of the platform's service; the service description's
        // placeholder until the platform states its own.
        { "V1.0/WebNamespace", "http://platform.invalid/outService" },
        { "V1.0/Jyjgbh", "0000000000" },
        { "V1.0/WebJkid", "" },
        { "V1.0/WebKey", "000" },
        { "V1.0/Gwjysbbh", "" },
        { "V1.0/Jkxlh", "XX00000000000000000000000000000000" },
        { "V1.0/SerialNumber", "1" },
        // Reports go to PDF files in this folder where no printer is configured.
        { "V1.0/ReportFolder", "Reports" },
        // The separate updater: its program name in its folder and its local port.
        { "V1.0/UpdaterProgram", "autoUpdate.exe" },
        { "V1.0/UpdaterPort", "6665" },
    };
    return defaults.value(key);
}
