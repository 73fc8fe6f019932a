#pragma once

#include <QString>
#include <QStringList>

#include <bitset>

// The devices of the station that are lost now, for the status label: the
// engine's scanners and serial sensors (numbered as in DeviceSupervisor) and
// the window's own devices after them. Every lost device is named together,
// in this order, and a device that is back is named with those still lost.
class LostDeviceList
{
public:
    // The window's own devices, numbered after the engine's.
    enum StationDevice {
        Scale = 5,
        AxleSensor,
        LedSign,
        FrontCamera,
        RearCamera,
        Count,
    };

    // The operator's name of a device ("左侧雷达", "称重仪").
    static QString name(int device);

    // The status text of a passage that lost devices ended.
    static QString passageCutText(const QString &lostNames);
    // Names the devices of the list in order, "、" between them.
    static QString joinedNames(const QList<int> &devices);

    // True when the device was not lost before.
    bool lost(int device);
    void setLost(int device, bool lost);
    // True when the device was lost before.
    bool restored(int device);
    bool isLost(int device) const;
    bool any() const { return m_lost.any(); }
    void clear() { m_lost.reset(); }

    // The lost devices' names in order.
    QStringList names() const;
    // "左侧雷达、右侧雷达连接中断"; empty when none is lost.
    QString lostNames() const;
    // "左侧雷达、右侧雷达连接中断，正在重新连接…"; empty when none is lost.
    QString lostText() const;
    // "左侧雷达已重新连接", followed by those still lost.
    QString restoredText(int device) const;

private:
    std::bitset<Count> m_lost;
};
