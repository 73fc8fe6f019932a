/*
 * Tracks which station devices are lost in a bitset indexed by device number and turns that set
 * into status texts. Numbers below Scale belong to the engine and take DeviceSupervisor's names;
 * Scale to RearCamera are the window's own. lost and restored report only real transitions, so a
 * caller can react once per change.
 */
#include "station/LostDeviceList.h"

#include "engine/DeviceSupervisor.h"

// With Scale equal to the engine's device count, the window's devices continue the engine's
// numbering without a gap or overlap.
static_assert(int(LostDeviceList::Scale) == int(DeviceSupervisor::DeviceCount),
    "the window's devices are numbered after the engine's");

QString LostDeviceList::name(int device)
{
    switch (device) {
    case Scale:
        return QStringLiteral("称重仪");
    case AxleSensor:
        return QStringLiteral("轴距仪");
    case LedSign:
        return QStringLiteral("LED屏");
    case FrontCamera:
        return QStringLiteral("一号相机");
    case RearCamera:
        return QStringLiteral("二号相机");
    default:
        // Numbers below Scale fall through to the engine's names.
        return DeviceSupervisor::deviceName(device);
    }
}

QString LostDeviceList::passageCutText(const QString &lostNames)
{
    return QStringLiteral("测量未完成（%1），请重新测量").arg(lostNames);
}

QString LostDeviceList::joinedNames(const QList<int> &devices)
{
    QStringList list;
    for (int device : devices)
        list << name(device);
    return list.join(QStringLiteral("、"));
}

void LostDeviceList::setLost(int device, bool lost)
{
    // Out-of-range numbers are ignored rather than touching the bitset.
    if (device >= 0 && device < Count)
        m_lost.set(size_t(device), lost);
}

bool LostDeviceList::lost(int device)
{
    // A second loss of the same device returns false, so the caller reports it only once.
    if (device < 0 || device >= Count || m_lost.test(size_t(device)))
        return false;
    m_lost.set(size_t(device));
    return true;
}

bool LostDeviceList::restored(int device)
{
    if (device < 0 || device >= Count || !m_lost.test(size_t(device)))
        return false;
    m_lost.reset(size_t(device));
    return true;
}

bool LostDeviceList::isLost(int device) const
{
    return device >= 0 && device < Count && m_lost.test(size_t(device));
}

QStringList LostDeviceList::names() const
{
    QStringList list;
    for (int device = 0; device < Count; ++device) {
        if (m_lost.test(size_t(device)))
            list << name(device);
    }
    return list;
}

QString LostDeviceList::lostNames() const
{
    const QStringList list = names();
    // With the front camera and LED sign lost this gives "LED屏、一号相机连接中断", in device order.
    return list.isEmpty() ? QString()
                          : list.join(QStringLiteral("、")) + QStringLiteral("连接中断");
}

QString LostDeviceList::lostText() const
{
    const QString names = lostNames();
    return names.isEmpty() ? QString() : names + QStringLiteral("，正在重新连接…");
}

QString LostDeviceList::restoredText(int device) const
{
    const QString back = name(device) + QStringLiteral("已重新连接");
    const QString still = lostText();
    // With the front camera back and the LED sign still lost: "一号相机已重新连接；LED屏连接中断，正在重新连接…".
    return still.isEmpty() ? back : back + QStringLiteral("；") + still;
}
