/*
 * Decides which settings count as legally relevant and collects their stored values. Every key of
 * the Calibration and TCP sections is relevant, and so is a fixed list of named keys from other
 * sections. storedValues starts from that list, then adds each further key it finds in those two
 * sections of the station file. storedValue reads keys under "V1.0/" from the user settings and
 * all others from the station file.
 */
#include "foundation/LegalParameters.h"

#include "foundation/IniDocument.h"
#include "foundation/StationSettings.h"
#include "foundation/UserSettings.h"

namespace {

const char *const calibrationSection = "Calibration";
const char *const tcpSection = "TCP";

} // namespace

const QStringList &LegalParameters::namedKeys()
{
    // Built once on first use; its spelling is the form storedValues uses for the map keys of
    // these parameters.
    static const QStringList keys = {
        // Scanner calibration (the calibration page).
        QStringLiteral("Calibration/HeightLeft"),
        QStringLiteral("Calibration/HeightRight"),
        QStringLiteral("Calibration/OffsetLeft"),
        QStringLiteral("Calibration/OffsetRight"),
        QStringLiteral("Calibration/LeftStart"),
        QStringLiteral("Calibration/LeftEnd"),
        QStringLiteral("Calibration/LeftRotate"),
        QStringLiteral("Calibration/RightStart"),
        QStringLiteral("Calibration/RightEnd"),
        QStringLiteral("Calibration/RightRotate"),
        QStringLiteral("Calibration/HeightFront"),
        QStringLiteral("Calibration/FrontStart"),
        QStringLiteral("Calibration/FrontEnd"),
        QStringLiteral("Calibration/FrontRotate"),
        QStringLiteral("Calibration/LeftX"),
        QStringLiteral("Calibration/LeftY"),
        QStringLiteral("Calibration/RightX"),
        QStringLiteral("Calibration/RightY"),
        QStringLiteral("Calibration/FrontX"),
        QStringLiteral("Calibration/FrontY"),
        QStringLiteral("Calibration/Front2Start"),
        QStringLiteral("Calibration/FrontFilterNum"),
        // Measuring constants only the installer sets in the file.
        QStringLiteral("Calibration/HaveBK"),
        QStringLiteral("Calibration/MeasureStart"),
        QStringLiteral("Calibration/MeasureStr"),
        QStringLiteral("Calibration/MeasureType"),
        QStringLiteral("Calibration/MeasureEnd"),
        QStringLiteral("Calibration/NotShowResult"),
        QStringLiteral("Calibration/Orvel"),
        QStringLiteral("Calibration/AxisDistance"),
        // Scanner addresses and ports.
        QStringLiteral("TCP/IPLeft"),
        QStringLiteral("TCP/IPRight"),
        QStringLiteral("TCP/IPFront"),
        QStringLiteral("TCP/Port"),
        QStringLiteral("TCP/FrontPort"),
        // Speed limit and wheel-kingpin offset.
        QStringLiteral("LED/LimitVelocity"),
        QStringLiteral("V1.0/OffsetWheelPin"),
    };
    return keys;
}

bool LegalParameters::isLegallyRelevant(const QString &key)
{
    QString section, name;
    StationSettings::splitKey(key, section, name);
    // When splitKey gives the section Calibration or TCP, in any case, a key qualifies as long as
    // its name is not blank.
    if (section.compare(QLatin1String(calibrationSection), Qt::CaseInsensitive) == 0
        || section.compare(QLatin1String(tcpSection), Qt::CaseInsensitive) == 0)
        return !name.trimmed().isEmpty();
    // Otherwise only listed keys qualify, compared without case, so "led/limitvelocity" counts.
    return namedKeys().contains(key, Qt::CaseInsensitive);
}

LegalParameters::Kind LegalParameters::kindOf(const QString &key)
{
    // The kind depends only on the prefix, so TCP keys and named keys like "LED/LimitVelocity" are
    // Configuration.
    return key.startsWith(QLatin1String("Calibration/"), Qt::CaseInsensitive) ? Kind::Calibration
                                                                              : Kind::Configuration;
}

bool LegalParameters::isUserKey(const QString &key)
{
    // The prefix is compared with case, so only a key spelled exactly "V1.0/" goes to the user
    // settings.
    return key.startsWith(QLatin1String("V1.0/"));
}

QString LegalParameters::storedValue(const QString &key, const QString &stationPath)
{
    if (isUserKey(key))
        return UserSettings::value(key).toString();
    // Read with an empty string as the default.
    return StationSettings::value(key, QString(), stationPath).toString();
}

QMap<QString, QString> LegalParameters::storedValues(const QString &stationPath)
{
    QMap<QString, QString> values;
    // Every named key is in the result, even when it is unset.
    for (const QString &key : namedKeys())
        values.insert(key, storedValue(key, stationPath));
    // A station file that cannot be read adds nothing beyond the named keys.
    if (const auto doc = IniDocument::load(stationPath)) {
        for (const IniDocument::Section &section : doc->sections()) {
            const QString name = section.name.trimmed();
            // Maps any spelling of the two sections to one form, so "calibration" and
            // "CALIBRATION" both give "Calibration/..." keys.
            const QString canonical
                = name.compare(QLatin1String(calibrationSection), Qt::CaseInsensitive) == 0
                ? QString::fromLatin1(calibrationSection)
                : name.compare(QLatin1String(tcpSection), Qt::CaseInsensitive) == 0
                ? QString::fromLatin1(tcpSection)
                : QString();
            if (canonical.isEmpty())
                continue;
            for (const IniDocument::Entry &entry : section.entries) {
                const QString keyName = entry.key.trimmed();
                if (keyName.isEmpty())
                    continue;
                // A named key spelt in another case is the same parameter.
                const QString key = canonical + u'/' + keyName;
                bool named = false;
                for (const QString &known : namedKeys())
                    named = named || known.compare(key, Qt::CaseInsensitive) == 0;
                if (!named && !values.contains(key))
                    values.insert(key, storedValue(key, stationPath));
            }
        }
    }
    return values;
}
