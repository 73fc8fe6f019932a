/*
 * Identifies the program by name, build version and a SHA-256 of its executable file, computed
 * once for the running process.
 */
#include "foundation/SoftwareIdentification.h"

#include "foundation/LoggingCategories.h"

#include <QCryptographicHash>
#include <QFile>

#ifndef GANTRIX_VERSION
#define GANTRIX_VERSION "0.0.0"
#endif

SoftwareIdentification SoftwareIdentification::ofFile(const QString &path)
{
    SoftwareIdentification id;
    id.name = QStringLiteral("Gantrix");
    id.version = QStringLiteral(GANTRIX_VERSION);
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // When the file cannot be opened or read, digest stays empty and only a warning is logged.
    if (file.open(QIODevice::ReadOnly) && hash.addData(&file))
        id.digest = QString::fromLatin1(hash.result().toHex());
    else
        qCWarning(lcConfig) << "cannot read the program file" << path << "for its identification";
    return id;
}

const SoftwareIdentification &SoftwareIdentification::current()
{
    // The function-local static hashes the executable only at the first call; C++ makes its
    // initialisation happen once across threads.
    static const SoftwareIdentification id = ofFile(QStringLiteral("/proc/self/exe"));
    return id;
}

QString SoftwareIdentification::text() const
{
    return QStringLiteral("%1 %2 sha256:%3…").arg(name, version, digest.left(16));
}

QString SoftwareIdentification::fullText() const
{
    return QStringLiteral("%1 %2 sha256:%3").arg(name, version, digest);
}
