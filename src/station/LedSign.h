#pragma once

#include "acquisition/sign/LedSdk.h"

#include <QObject>
#include <QString>

#include <memory>

class SdkLedSign;
class SerialLedSign;

// The roadside LED sign of the station and the messages the workflow shows on
// it. The station file chooses the sign once, at construction: LED/LEDType 1
// the vendor-SDK sign, 2 the serial sign on LED/LEDPort at LED/LEDBaudrate, any
// other value none. The SDK sign shows one text; the serial sign two lines.
// A sign that cannot be opened or written never stops the workflow.
class LedSign : public QObject
{
    Q_OBJECT

public:
    static constexpr int SdkType = 1;
    static constexpr int SerialType = 2;

    // Reads the sign settings of the station file. sdk replaces the SDK layer
    // (tests); without it the station's own layer is used.
    explicit LedSign(QObject *parent = nullptr, std::unique_ptr<LedSdk> sdk = {});
    ~LedSign() override;

    int type() const { return m_type; }
    // The SDK sign took the welcome message; only then does the workflow use it.
    bool isSdkSignOpen() const { return m_sdkSignOpen; }
    bool hasSerialSign() const;
    SerialLedSign *serialSign() const { return m_serial.get(); }
    SdkLedSign *sdkSign() const { return m_sdk.get(); }

    // Opens the sign and shows the welcome message (start-up).
    void welcome();
    // The station stopped: the sign shows the welcome text again.
    void idle();
    // A new measurement is ready: stop before the line and wait. The plate
    // (the coming vehicle's; empty when not known) is named on the serial sign.
    void stopBeforeLine(const QString &plate);
    // The measurement has started: mind the speed (plate as above).
    void controlSpeed(const QString &plate);
    // The vehicle was too fast.
    void overSpeed();
    // The passage held no whole vehicle.
    void noVehicle();
    // The result: the judgement header (serial sign only) and the dimension text.
    void result(const QString &header, const QString &dimensionText);
    // The station is left: the SDK screen is closed, the serial sign shows its
    // idle texts ("车辆轮廓测量仪" when a remote host ends the program).
    void goodbye(bool remoteExit);

signals:
    // A text for the status label (the SDK sign's failures).
    void infoText(const QString &text);
    // The serial sign's line hung up, and it is back.
    void deviceLost();
    void deviceRestored();

private:
    void showOnSdk(const QString &text, int size, int mode);
    void measurementFailed(const QString &reason);

    int m_type = 0;
    int m_port = 1;
    int m_baud = 57600;
    bool m_sdkSignOpen = false;
    std::unique_ptr<SdkLedSign> m_sdk;
    std::unique_ptr<SerialLedSign> m_serial;
};
