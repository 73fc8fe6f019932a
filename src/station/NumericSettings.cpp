#include "station/NumericSettings.h"

#include "foundation/LoggingCategories.h"
#include "foundation/StationSettings.h"
#include "foundation/UserDefaults.h"
#include "foundation/UserSettings.h"
#include "station/PlainToolTip.h"

#include <QApplication>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>

#include <cmath>
#include <iterator>

static const NumericSettings::Setting numericSettingsTable[] = {
    { "V1.0/ServerPort", nullptr, 1, 65535, false },
    { "V1.0/LocalPort", nullptr, 0, 65535, false },
    { "TCP/Port", "9008", 1, 65535, false },
    { "CML/ComPort", "7", 1, 255, false },
    { "LED/LEDType", "1", 0, 99, false },
    { "LED/LEDPort", "1", 1, 255, false },
    { "LED/LEDBaudrate", "57600", 50, 4000000, false },
    { "LED/LimitVelocity", "1389", 1, 100000, true },
    { "V1.0/OffsetWheelPin", nullptr, -100000, 100000, false },
    { "V1.0/AxisDistancePort", nullptr, 1, 255, false },
    { "V1.0/AxisDistanceBaud", nullptr, 50, 4000000, false },
    { "V1.0/WeightComPort", nullptr, 1, 255, false },
    { "V1.0/WeightBaud", nullptr, 50, 4000000, false },
};

const NumericSettings::Setting *NumericSettings::find(const QString &key)
{
    for (const Setting &setting : numericSettingsTable) {
        if (key == QLatin1String(setting.key))
            return &setting;
    }
    return nullptr;
}

bool NumericSettings::isUserKey(const Setting &setting)
{
    return QLatin1String(setting.key).startsWith(QLatin1String("V1.0/"));
}

QString NumericSettings::defaultText(const Setting &setting)
{
    return isUserKey(setting) ? UserDefaults::value(QString::fromLatin1(setting.key))
                              : QString::fromLatin1(setting.stationDefault);
}

QLocale NumericSettings::numberLocale()
{
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    return locale;
}

bool NumericSettings::accepts(const Setting &setting, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    bool ok = false;
    double value = 0;
    if (setting.decimal)
        value = numberLocale().toDouble(trimmed, &ok);
    else
        value = double(numberLocale().toLongLong(trimmed, &ok));
    return ok && std::isfinite(value) && value >= setting.minimum && value <= setting.maximum;
}

void NumericSettings::restrict(QLineEdit *field, const Setting &setting)
{
    if (!field)
        return;
    if (setting.decimal) {
        auto *validator = new QDoubleValidator(setting.minimum, setting.maximum, 3, field);
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setLocale(numberLocale());
        field->setValidator(validator);
    } else {
        auto *validator = new QIntValidator(int(setting.minimum), int(setting.maximum), field);
        validator->setLocale(numberLocale());
        field->setValidator(validator);
    }
}

void NumericSettings::markAcceptable(QLineEdit *field, bool acceptable)
{
    // Text on the way to a number (an empty field, a port above the range)
    // is shown in red: it is not stored until it is a number in range.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text,
        acceptable ? QApplication::palette(field).color(QPalette::Text) : QColor(200, 0, 0));
    field->setPalette(palette);
}

QStringList NumericSettings::repairStored()
{
    QStringList replaced;
    for (const Setting &setting : numericSettingsTable) {
        const QString key = QString::fromLatin1(setting.key);
        const QVariant stored = isUserKey(setting) ? UserSettings::value(key)
                                                   : StationSettings::value(key, QVariant());
        if (!stored.isValid())
            continue; // not stored: every reader takes the default
        // A number out of range may be what an installer needs; only text that
        // is no number at all is replaced.
        const QString text = stored.toString();
        const Setting anyRange { setting.key, setting.stationDefault, -1e300, 1e300, true };
        if (accepts(anyRange, text))
            continue;
        const QString fallback = defaultText(setting);
        const bool written = isUserKey(setting) ? UserSettings::setValue(key, fallback)
                                                : StationSettings::setValue(key, fallback);
        qCWarning(lcConfig) << "setting" << key << "is not a number:" << text << "- replaced by"
                            << fallback << (written ? "" : "(the store could not be written)");
        replaced << QStringLiteral("%1：“%2” → %3").arg(key, text, fallback);
    }
    return replaced;
}

void NumericSettings::connectField(QLineEdit *field, const char *key, QObject *receiver,
    const std::function<void(const QString &)> &store)
{
    if (!field)
        return;
    // A value longer than its field is shown whole when the pointer rests on
    // it (never a password).
    if (field->echoMode() == QLineEdit::Normal) {
        field->setToolTip(PlainToolTip::of(field->text()));
        QObject::connect(field, &QLineEdit::textChanged, field,
            [field](const QString &text) { field->setToolTip(PlainToolTip::of(text)); });
    }
    const Setting *numeric = find(QString::fromLatin1(key));
    if (!numeric) {
        QObject::connect(field, &QLineEdit::textChanged, receiver, store);
        return;
    }
    restrict(field, *numeric);
    QObject::connect(
        field, &QLineEdit::textChanged, receiver, [field, numeric, store](const QString &text) {
            const bool acceptable = accepts(*numeric, text);
            markAcceptable(field, acceptable);
            if (acceptable)
                store(text);
        });
}

QString NumericSettings::repairedInfo(const QStringList &repaired)
{
    return QStringLiteral("设置值不是数字，已恢复为默认值：") + repaired.join(u'；');
}

QString NumericSettings::repairedNotice(const QStringList &repaired)
{
    return QStringLiteral("以下设置的值不是数字，已恢复为默认值：\n") + repaired.join(u'\n');
}
