/*
 * Lists the station's files that hold secrets and narrows each existing one to owner-only
 * permissions, leaving the permission change itself to OwnerOnlyFile and turning each outcome into
 * a warning in the configuration log. protect() handles the paths one at a time in the given
 * order, so a file that cannot be changed does not stop the others from being handled.
 */
#include "records/SecretFiles.h"

#include "foundation/LoggingCategories.h"
#include "foundation/OwnerOnlyFile.h"
#include "foundation/StationSettings.h"
#include "foundation/UserSettings.h"
#include "records/LocalDatabase.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Writes a permission mode as a zero-prefixed octal of at least three digits: mode 0640 (decimal
// 416) gives "0640", and mode 8 gives "0010".
QString octal(unsigned mode)
{
    return QStringLiteral("0%1").arg(mode, 3, 8, QLatin1Char('0'));
}

} // namespace

QStringList SecretFiles::paths()
{
    return { QString::fromLatin1(LocalDatabase::DefaultPath), StationSettings::defaultPath(),
        UserSettings::filePath() };
}

int SecretFiles::protect(const QStringList &files)
{
    int changed = 0;
    for (const QString &path : files) {
        const OwnerOnlyFile::Result r = OwnerOnlyFile::restrictExisting(path);
        // Named in full in the log: the working folder is not in it.
        const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        // Missing and already owner-only files need no action and log nothing; every other outcome
        // is logged, but only Restricted adds to the returned count.
        switch (r.outcome) {
        case OwnerOnlyFile::Outcome::Missing:
        case OwnerOnlyFile::Outcome::AlreadyOwnerOnly:
            break;
        case OwnerOnlyFile::Outcome::Restricted:
            ++changed;
            qCWarning(lcConfig).noquote() << "made" << file << "readable by its owner only (was"
                                          << octal(r.previousMode) + ", now" << octal(r.mode) + ")";
            break;
        case OwnerOnlyFile::Outcome::NotOwned:
            qCWarning(lcConfig).noquote()
                << file
                << "is readable by other users (" + octal(r.previousMode) + ") and belongs to user"
                << r.owner << "- left as it is; its owner should"
                << "make it readable by the station's account only";
            break;
        case OwnerOnlyFile::Outcome::NotRegular:
            qCWarning(lcConfig).noquote() << file << "is not a regular file; left as it is";
            break;
        case OwnerOnlyFile::Outcome::Failed:
            qCWarning(lcConfig).noquote()
                << "cannot make" << file << "readable by its owner only; it stays"
                << octal(r.previousMode);
            break;
        }
    }
    return changed;
}
