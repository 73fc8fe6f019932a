/*
 * Gives files owner-only permissions: protect creates a missing file as 0600 or tightens any
 * existing one, while restrictExisting only tightens an owned regular file and reports what it
 * found and did.
 */
#include "foundation/OwnerOnlyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void OwnerOnlyFile::protect(const QString &path)
{
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!QFile::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // O_EXCL makes the open fail instead of truncating a file that appeared after the exists
        // check; the umask may narrow the mode, so the permissions are checked again below.
        const int fd = ::open(QFile::encodeName(path).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0)
            ::close(fd);
    }
    if (QFile::exists(path) && QFile::permissions(path) != ownerOnly)
        QFile::setPermissions(path, ownerOnly);
}

OwnerOnlyFile::Result OwnerOnlyFile::restrictExisting(const QString &path)
{
    Result result;
    struct stat status {
    };
    const QByteArray name = QFile::encodeName(path);
    if (path.isEmpty() || ::stat(name.constData(), &status) != 0)
        return result;
    result.previousMode = result.mode = unsigned(status.st_mode & 07777);
    result.owner = uint(status.st_uid);
    if (!S_ISREG(status.st_mode)) {
        result.outcome = Outcome::NotRegular;
    } else if ((status.st_mode & 077) == 0) {
        result.outcome = Outcome::AlreadyOwnerOnly;
    } else if (status.st_uid != ::geteuid()) {
        result.outcome = Outcome::NotOwned;
    } else if (::chmod(name.constData(), status.st_mode & 0700) != 0) {
        result.outcome = Outcome::Failed;
    } else {
        result.outcome = Outcome::Restricted;
        result.mode = unsigned(status.st_mode & 0700);
    }
    return result;
}
