/*
 * Resolves paths below the folder given by the GANTRIX_SHARED_TESTDATA build macro.
 */
#include "SharedTestData.h"

#include <QDir>

QString SharedTestData::path()
{
    return QDir::cleanPath(QStringLiteral(GANTRIX_SHARED_TESTDATA));
}

QString SharedTestData::path(const QString &relative)
{
    return QDir(path()).filePath(relative);
}
