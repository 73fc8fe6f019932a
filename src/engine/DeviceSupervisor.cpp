/*
 * Records which of five devices are lost, in one atomic flag each, and turns repeated lost and
 * restored reports into a single DeviceLost or DeviceRestored per change, logging each. markLost
 * and markRestored may be called from any thread. deviceName, deviceKey and the status texts map a
 * device number to text, with a generic text for numbers outside the enum.
 */
#include "engine/DeviceSupervisor.h"

#include "foundation/LoggingCategories.h"

DeviceSupervisor::DeviceSupervisor(QObject *parent)
    : QObject(parent)
{
    reset();
}

QString DeviceSupervisor::deviceName(int device)
{
    switch (device) {
    case LeftScanner:
        return QStringLiteral("左侧雷达");
    case RightScanner:
        return QStringLiteral("右侧雷达");
    case FrontScanner:
        return QStringLiteral("前置雷达");
    case LightCurtain:
        return QStringLiteral("光幕");
    case DistanceSensor:
        return QStringLiteral("测距传感器");
    default:
        return QStringLiteral("设备");
    }
}

QString DeviceSupervisor::deviceKey(int device)
{
    switch (device) {
    case LeftScanner:
        return QStringLiteral("left");
    case RightScanner:
        return QStringLiteral("right");
    case FrontScanner:
        return QStringLiteral("front");
    case LightCurtain:
        return QStringLiteral("light_curtain");
    case DistanceSensor:
        return QStringLiteral("ods");
    default:
        return QStringLiteral("device");
    }
}

QString DeviceSupervisor::lostText(int device)
{
    return deviceName(device) + QStringLiteral("连接中断，正在重新连接…");
}

QString DeviceSupervisor::restoredText(int device)
{
    return deviceName(device) + QStringLiteral("已重新连接");
}

bool DeviceSupervisor::isLost(int device) const
{
    // Out-of-range numbers read as not lost instead of indexing past the array.
    return device >= 0 && device < DeviceCount && m_lost[size_t(device)].load();
}

int DeviceSupervisor::firstLost() const
{
    for (int device = 0; device < DeviceCount; ++device) {
        if (m_lost[size_t(device)].load())
            return device;
    }
    return -1;
}

void DeviceSupervisor::reset()
{
    for (auto &lost : m_lost)
        lost.store(false);
}

void DeviceSupervisor::markLost(int device, const QString &reason)
{
    // exchange(true) sets the flag and returns its old value, so only the report that finds it
    // clear logs and emits; a second LinkLost before a restore, even from another thread, is
    // dropped.
    if (device < 0 || device >= DeviceCount || m_lost[size_t(device)].exchange(true))
        return;
    qCWarning(lcEngine).noquote() << lostText(device) << "(" + reason + ")";
    emit DeviceLost(device, reason);
}

void DeviceSupervisor::markRestored(int device)
{
    // In the same way, only a device actually marked lost is reported restored.
    if (device < 0 || device >= DeviceCount || !m_lost[size_t(device)].exchange(false))
        return;
    qCInfo(lcEngine).noquote() << restoredText(device);
    emit DeviceRestored(device);
}
