/*
 * Resolves fixture paths below the build-defined GANTRIX_TEST_DATA folder.
 */
#include "TestData.h"

#include <QDir>

QString TestData::path()
{
    return QDir::cleanPath(QStringLiteral(GANTRIX_TEST_DATA));
}

QString TestData::path(const QString &relative)
{
    return QDir(path()).filePath(relative);
}
