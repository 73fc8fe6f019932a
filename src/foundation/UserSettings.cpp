#include "foundation/UserSettings.h"

#include "foundation/LoggingCategories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The store holds secrets (platform key, camera and database passwords): it
// is created readable by its owner only, and an older file is made so. The
// file is written by replacing it, which keeps these permissions.
void UserSettings::keepOwnerOnly(const QString &path)
{
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!QFile::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        const int fd = ::open(QFile::encodeName(path).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0)
            ::close(fd);
    }
    if (QFile::exists(path) && QFile::permissions(path) != ownerOnly)
        QFile::setPermissions(path, ownerOnly);
}

bool UserSettings::setValue(const QString &key, const QVariant &value)
{
    QSettings settings(
        QSettings::NativeFormat, QSettings::UserScope, OrganisationName, ApplicationName);
    keepOwnerOnly(settings.fileName());
    settings.setValue(key, value);
    settings.sync();
    // A damaged file reads as defaults (FormatError) but is written over cleanly;
    // only a failed write is an error here.
    if (settings.status() == QSettings::AccessError) {
        qCWarning(lcConfig) << "cannot store user setting" << key << "in" << settings.fileName();
        return false;
    }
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
