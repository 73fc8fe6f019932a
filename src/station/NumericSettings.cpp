#include "station/NumericSettings.h"

#include "foundation/LoggingCategories.h"
#include "foundation/StationSettings.h"
#include "foundation/UserDefaults.h"
#include "foundation/UserSettings.h"
#include "records/ParameterStore.h"
#include "station/PlainToolTip.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QSignalBlocker>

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
        const bool written = ParameterStore::store(key, fallback);
        qCWarning(lcConfig) << "setting" << key << "is not a number:" << text << "- replaced by"
                            << fallback << (written ? "" : "(the store could not be written)");
        replaced << QStringLiteral("%1：“%2” → %3").arg(key, text, fallback);
    }
    return replaced;
}

namespace {

// Stores a field's text when its edit is finished (Return or leaving the
// field) and the text is acceptable; text that is not acceptable then is
// put back to the stored one, so the field always shows what is stored.
class FinishedEdit : public QObject
{
public:
    static constexpr const char *ObjectName = "finishedEdit";

    FinishedEdit(QLineEdit *field, const NumericSettings::Setting *numeric,
        std::function<void(const QString &)> store)
        : QObject(field)
        , m_field(field)
        , m_numeric(numeric)
        , m_store(std::move(store))
        , m_stored(field->text())
    {
        setObjectName(QLatin1String(ObjectName));
        field->installEventFilter(this);
        connect(field, &QLineEdit::editingFinished, this, &FinishedEdit::finish);
        if (m_numeric) {
            connect(field, &QLineEdit::textChanged, this, [this](const QString &text) {
                NumericSettings::markAcceptable(
                    m_field, NumericSettings::accepts(*m_numeric, text));
            });
        }
    }

    void finish()
    {
        const QString text = m_field->text();
        if (m_numeric && !NumericSettings::accepts(*m_numeric, text)) {
            showStored();
            return;
        }
        if (text == m_stored)
            return;
        m_store(text);
        m_stored = text;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_field)
            return false;
        if (event->type() == QEvent::FocusOut) {
            finish();
        } else if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            showStored();
        }
        return false;
    }

private:
    void showStored()
    {
        const QSignalBlocker quiet(m_field);
        m_field->setText(m_stored);
        m_field->setCursorPosition(0);
        if (m_numeric)
            NumericSettings::markAcceptable(m_field, true);
        m_field->setToolTip(
            PlainToolTip::of(m_field->echoMode() == QLineEdit::Normal ? m_stored : QString()));
    }

    QLineEdit *m_field;
    const NumericSettings::Setting *m_numeric;
    std::function<void(const QString &)> m_store;
    QString m_stored;
};

} // namespace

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
    // A numeric field shows what is typed, in red while it is no number in
    // range (nothing is dropped silently: "x1" stays "x1" and is not stored).
    const Setting *numeric = find(QString::fromLatin1(key));
    // The store lives as long as the receiver: a receiver gone stores nothing.
    QPointer<QObject> alive(receiver);
    new FinishedEdit(field, numeric, [alive, store](const QString &text) {
        if (alive)
            store(text);
    });
}

void NumericSettings::commit(QLineEdit *field)
{
    if (!field)
        return;
    if (QObject *edit = field->findChild<QObject *>(
            QLatin1String(FinishedEdit::ObjectName), Qt::FindDirectChildrenOnly))
        static_cast<FinishedEdit *>(edit)->finish();
}

QString NumericSettings::repairedInfo(const QStringList &repaired)
{
    return QStringLiteral("设置值不是数字，已恢复为默认值：") + repaired.join(u'；');
}

QString NumericSettings::repairedNotice(const QStringList &repaired)
{
    return QStringLiteral("以下设置的值不是数字，已恢复为默认值：\n") + repaired.join(u'\n');
}
