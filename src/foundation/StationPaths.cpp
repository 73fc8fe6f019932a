/*
 * Resolves where a Windows station's folders, log and serial ports live on this machine. Each
 * lookup reads section "Linux" of the station file again through StationSettings, so a changed
 * file takes effect at the next call. The folder getters share folderSetting, and fromWindowsPath
 * reuses three of them to rewrite known Windows prefixes.
 */
#include "foundation/StationPaths.h"

#include "foundation/StationSettings.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// An empty stored value falls back to the default just as a missing one does. cleanPath drops a
// trailing slash, so "Log/" comes back as "Log".
QString folderSetting(const char *key, const char *defaultValue)
{
    QString dir = StationSettings::value(QStringLiteral("Linux/") + key, defaultValue).toString();
    if (dir.isEmpty())
        dir = QString::fromLatin1(defaultValue);
    return QDir::cleanPath(dir);
}

} // namespace

QString StationPaths::imageTempDir()
{
    return folderSetting("GxTemp", "GxTemp");
}

QString StationPaths::dataImagesDir()
{
    return folderSetting("DataImages", "DataImages");
}

QString StationPaths::programFilesDir()
{
    return folderSetting("ProgramFiles", "ProgramFiles");
}

QString StationPaths::logDir()
{
    return folderSetting("Log", "Log");
}

int StationPaths::logKeepDays()
{
    const int days = StationSettings::value(QStringLiteral("Linux/LogDays"), 30).toInt();
    // Zero, a negative number or non-numeric text (toInt gives 0) all fall back to 30.
    return days > 0 ? days : 30;
}

QString StationPaths::fromWindowsPath(const QString &windowsPath)
{
    QString p = windowsPath;
    p.replace(u'\\', u'/');
    struct Mapping {
        const char *prefix;
        QString (*dir)();
    };
    static const Mapping mappings[] = {
        { "c:/GxTemp", &StationPaths::imageTempDir },
        { "d:/DataImages", &StationPaths::dataImagesDir },
        { "c:/Program Files", &StationPaths::programFilesDir },
    };
    for (const Mapping &m : mappings) {
        const QString prefix = QString::fromLatin1(m.prefix);
        // The boundary check keeps "c:/GxTempOld" from matching "c:/GxTemp"; that path falls
        // through to the drive rule and becomes "c/GxTempOld". "C:\GxTemp\a.jpg" becomes
        // "c:/GxTemp/a.jpg", matches case-insensitively and yields imageTempDir() + "/a.jpg".
        if (p.startsWith(prefix, Qt::CaseInsensitive)
            && (p.size() == prefix.size() || p.at(prefix.size()) == u'/')) {
            return m.dir() + p.mid(prefix.size());
        }
    }
    static const QRegularExpression drive(QStringLiteral("^([A-Za-z]):/?"));
    const auto match = drive.match(p);
    // Any other drive becomes a relative folder named by its lower-case letter, so "E:\x\y" gives
    // "e/x/y". A path without a drive letter comes back with only its backslashes turned into
    // slashes.
    if (match.hasMatch())
        return match.captured(1).toLower() + u'/' + p.mid(match.capturedLength());
    return p;
}

QString StationPaths::serialDevice(int portNumber)
{
    const QString explicitDevice
        = StationSettings::value(QStringLiteral("Linux/COM%1").arg(portNumber), QString())
              .toString();
    if (!explicitDevice.isEmpty())
        return explicitDevice;
    const QString pattern
        = StationSettings::value(QStringLiteral("Linux/SerialDevice"), QString()).toString();
    if (!pattern.isEmpty())
        return pattern.arg(portNumber);
    // Port numbers count from 1 and device numbers from 0, so COM1 gives /dev/ttyS0; 0 or less
    // also gives /dev/ttyS0.
    return QStringLiteral("/dev/ttyS%1").arg(qMax(0, portNumber - 1));
}
