#include "foundation/UserSettings.h"

#include "foundation/LoggingCategories.h"
#include "foundation/OwnerOnlyFile.h"
#include "foundation/SecretKeys.h"
#include "foundation/UserDefaults.h"

#include <QSettings>

QVariant UserSettings::value(const QString &key, const QVariant &defaultValue)
{
    QSettings settings(
        QSettings::NativeFormat, QSettings::UserScope, OrganisationName, ApplicationName);
    if (settings.status() != QSettings::NoError) {
        qCWarning(lcConfig) << "user settings unreadable, using defaults:" << settings.fileName();
        return defaultValue;
    }
    return settings.value(key, defaultValue);
}

QVariant UserSettings::valueOrDefault(const QString &key)
{
    return value(key, UserDefaults::value(key));
}

QString UserSettings::optionText(const char *key)
{
    return valueOrDefault(QString::fromLatin1(key)).toString();
}

bool UserSettings::optionFlag(const char *key)
{
    return optionText(key).toInt() != 0;
}

// The store holds secrets (platform key, camera password): it is created
// readable by its owner only, and an older file is made so at its next write.
bool UserSettings::setValue(const QString &key, const QVariant &value)
{
    QSettings settings(
        QSettings::NativeFormat, QSettings::UserScope, OrganisationName, ApplicationName);
    OwnerOnlyFile::protect(settings.fileName());
    settings.setValue(key, value);
    settings.sync();
    // A damaged file reads as defaults (FormatError) but is written over cleanly;
    // only a failed write is an error here.
    if (settings.status() == QSettings::AccessError) {
        qCWarning(lcConfig) << "cannot store user setting" << key << "in" << settings.fileName();
        return false;
    }
    qCInfo(lcConfig).noquote() << "user setting" << key << "set"
                               << (SecretKeys::isSecret(key)
                                          ? QStringLiteral("(secret, not logged)")
                                          : "to " + value.toString());
    return true;
}

QVariant UserSettings::updaterValue(const QString &key, const QVariant &defaultValue)
{
    QSettings settings(
        QSettings::NativeFormat, QSettings::UserScope, OrganisationName, "AutoUpdater");
    return settings.value(key, defaultValue);
}

QString UserSettings::filePath()
{
    QSettings settings(
        QSettings::NativeFormat, QSettings::UserScope, OrganisationName, ApplicationName);
    return settings.fileName();
}
