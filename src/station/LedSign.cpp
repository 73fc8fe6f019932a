/*
 * Drives the roadside sign chosen once from the station settings: type 1 through SdkLedSign, type
 * 2 through SerialLedSign, anything else through neither. welcome must come first: it decides
 * m_sdkSignOpen and creates m_serial, and every later message checks those two before touching a
 * sign. Workflow steps such as stopBeforeLine, controlSpeed and measurementFailed each send one
 * text to the SDK sign and two lines to the serial sign. SDK failures become infoText, and serial
 * link changes become deviceLost and deviceRestored.
 */
#include "station/LedSign.h"

#include "acquisition/sign/LedSdk.h"
#include "acquisition/sign/SdkLedSign.h"
#include "acquisition/sign/SerialLedSign.h"
#include "foundation/LoggingCategories.h"
#include "foundation/StationSettings.h"

namespace {

int stationInt(const char *key, const char *defaultValue)
{
    // A setting that is not a number reads as 0, which for the type means no sign.
    return StationSettings::value(QString::fromLatin1(key), QString::fromLatin1(defaultValue))
        .toInt();
}

const QString idleFirstLine = QStringLiteral("车辆尺寸测量系统");
const QString idleSecondLine = QStringLiteral("   欢迎您！  ");

} // namespace

LedSign::LedSign(QObject *parent, std::unique_ptr<LedSdk> sdk)
    : QObject(parent)
{
    m_type = stationInt("LED/LEDType", "1");
    m_port = stationInt("LED/LEDPort", "1");
    m_baud = stationInt("LED/LEDBaudrate", "57600");
    // m_sdk exists only for type 1; showOnSdk dereferences it only after welcome set
    // m_sdkSignOpen, which happens only for that type.
    if (m_type == SdkType)
        m_sdk = std::make_unique<SdkLedSign>(std::move(sdk));
}

LedSign::~LedSign() = default;

bool LedSign::hasSerialSign() const
{
    return m_serial != nullptr;
}

void LedSign::showOnSdk(const QString &text, int size, int mode)
{
    // Until welcome succeeds on an SDK sign, every SDK message is dropped silently.
    if (!m_sdkSignOpen)
        return;
    QString failure;
    // A failure with empty text is not reported.
    if (!m_sdk->show(text, size, mode, &failure) && !failure.isEmpty())
        emit infoText(failure);
}

void LedSign::welcome()
{
    // Without a reachable sign the notice is logged and emitted, and the welcome show below still
    // runs.
    if (m_type == SdkType && !m_sdk->sdk().reachesASign()) {
        // Said once, at start: the texts go to the log only.
        const QString notice
            = QStringLiteral("LED显示屏类型1需要厂商驱动库，本机没有，屏上文字只记入日志；"
                             "串口LED显示屏请将LED/LEDType设为2");
        qCWarning(lcSign).noquote() << notice;
        emit infoText(notice);
    }
    if (m_type == SdkType) {
        QString failure;
        // The result of this first show alone decides whether the SDK sign is used until the
        // program restarts.
        m_sdkSignOpen
            = m_sdk->show(QStringLiteral("车辆外廓尺寸自动测量系统\n欢迎使用！"), 12, 0, &failure);
        if (!m_sdkSignOpen) {
            qCWarning(lcSign) << "the SDK LED sign is not used until the next start";
            if (!failure.isEmpty())
                emit infoText(failure);
        }
    } else if (m_type == SerialType) {
        auto serial = std::make_unique<SerialLedSign>();
        // A failed open leaves m_serial null, so hasSerialSign stays false and all serial messages
        // are skipped.
        if (!serial->open(m_port, m_baud))
            return;
        // The link signals are connected only for a sign that opened.
        m_serial = std::move(serial);
        connect(m_serial.get(), &SerialLedSign::LinkLost, this, [this] {
            qCWarning(lcSign) << "LED屏连接中断";
            emit deviceLost();
        });
        connect(m_serial.get(), &SerialLedSign::LinkRestored, this, [this] {
            qCInfo(lcSign) << "LED屏已重新连接";
            emit deviceRestored();
        });
        m_serial->showMessage(idleFirstLine, idleSecondLine, SerialLedSign::line2());
    }
}

void LedSign::idle()
{
    showOnSdk(QStringLiteral("车辆外廓尺寸自动测量系统\n欢迎使用！"), 12, 0);
    if (hasSerialSign())
        m_serial->showMessage(idleFirstLine, idleSecondLine, SerialLedSign::line2());
}

// Without a plate the first line asks the driver to stop instead of naming
// a plate; the sign never names a plate that was not entered for this vehicle.
void LedSign::stopBeforeLine(const QString &plate)
{
    showOnSdk(QStringLiteral("\n请在停车线前停车\n等待测量指令"), 12, 1);
    if (hasSerialSign()) {
        m_serial->showMessage(
            plate.isEmpty() ? QStringLiteral("请在停车线前停车") : QStringLiteral("号牌") + plate,
            QStringLiteral("测量即将开始,请等待测量指令"), SerialLedSign::resultLine2());
    }
}

void LedSign::controlSpeed(const QString &plate)
{
    showOnSdk(QStringLiteral("\n请控制车速!"), 16, 1);
    if (hasSerialSign()) {
        m_serial->showMessage(
            plate.isEmpty() ? QStringLiteral("车辆测量中") : QStringLiteral("号牌") + plate,
            QStringLiteral("请注意控制车速!"), SerialLedSign::line2());
    }
}

void LedSign::overSpeed()
{
    measurementFailed(QStringLiteral("超过限定车速"));
}

void LedSign::noVehicle()
{
    measurementFailed(QStringLiteral("未测到完整车辆"));
}

void LedSign::measurementFailed(const QString &reason)
{
    showOnSdk(reason, 12, 1);
    if (hasSerialSign()) {
        m_serial->showMessage(
            QStringLiteral("  测量不成功:  "), reason, SerialLedSign::resultLine2());
    }
}

void LedSign::result(const QString &header, const QString &dimensionText)
{
    // With the SDK sign open the result goes there only; the serial sign is then not updated.
    if (m_sdkSignOpen) {
        showOnSdk(dimensionText, 12, 1);
        return;
    }
    if (hasSerialSign())
        m_serial->showMessage(header, dimensionText, SerialLedSign::resultLine2());
}

void LedSign::goodbye(bool remoteExit)
{
    // The serial sign keeps showing a text after goodbye; only the SDK screen is closed.
    if (m_sdkSignOpen)
        m_sdk->closeScreen();
    if (hasSerialSign()) {
        m_serial->showMessage(remoteExit ? QStringLiteral("车辆轮廓测量仪") : idleFirstLine,
            idleSecondLine, SerialLedSign::line2());
    }
}
