#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <atomic>

// Keeps track of which running devices are lost. Each watched driver reports
// LinkLost(reason) when its link closes or goes silent and LinkRestored() when
// it streams again (the driver reconnects by itself); the supervisor turns that
// into DeviceLost/DeviceRestored once per fault, names the device and logs it.
//
// The drivers' signals are taken on the thread that emits them (a direct
// connection), so that the engine can end a passage at once; DeviceLost and
// DeviceRestored are emitted on that thread too.
class DeviceSupervisor : public QObject
{
    Q_OBJECT
public:
    enum Device {
        LeftScanner = 0,
        RightScanner = 1,
        FrontScanner = 2,
        LightCurtain = 3,
        DistanceSensor = 4,
        DeviceCount = 5,
    };

    explicit DeviceSupervisor(QObject *parent = nullptr);

    // The operator's name of a device ("左侧雷达") and its key in the tools'
    // output ("left").
    static QString deviceName(int device);
    static QString deviceKey(int device);
    // The status texts of a lost and of a reconnected device.
    static QString lostText(int device);
    static QString restoredText(int device);

    // Watches a driver that has the signals LinkLost(QString) and LinkRestored().
    template <typename Driver> void watch(int device, Driver *driver)
    {
        if (!driver || device < 0 || device >= DeviceCount)
            return;
        connect(
            driver, &Driver::LinkLost, this,
            [this, device](const QString &reason) { markLost(device, reason); },
            Qt::DirectConnection);
        connect(
            driver, &Driver::LinkRestored, this, [this, device] { markRestored(device); },
            Qt::DirectConnection);
    }

    bool isLost(int device) const;
    bool anyLost() const { return firstLost() >= 0; }
    // The first lost device in the order of Device, or -1.
    int firstLost() const;
    // Forgets every fault (a new system start or a shutdown).
    void reset();

    // What a driver reports, also callable directly.
    void markLost(int device, const QString &reason);
    void markRestored(int device);

signals:
    void DeviceLost(int device, QString reason);
    void DeviceRestored(int device);

private:
    std::array<std::atomic<bool>, DeviceCount> m_lost {};
};
