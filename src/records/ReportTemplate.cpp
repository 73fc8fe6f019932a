/*
 * Supplies the report template: builtIn reads the resource copy, provide writes it where no file
 * exists, and read returns a file's bytes.
 */
#include "records/ReportTemplate.h"

#include "foundation/LoggingCategories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QByteArray ReportTemplate::builtIn()
{
    QFile file(QStringLiteral(":/Corvanta/Resources/html/printMeasureQB.htm"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool ReportTemplate::provide(const QString &path)
{
    const QFileInfo info(path);
    // Any existing path, even a folder, counts as provided and is left alone.
    if (info.exists())
        return true;
    const QByteArray design = builtIn();
    if (design.isEmpty() || !QDir().mkpath(info.absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves no partial template.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(design) != design.size() || !file.commit()) {
        qCWarning(lcDatabase) << "cannot write the report template" << path << file.errorString();
        return false;
    }
    qCInfo(lcDatabase) << "report template written to" << info.absoluteFilePath();
    return true;
}

std::optional<QByteArray> ReportTemplate::read(const QString &path)
{
    QFile file(path);
    // Text mode converts line endings while reading.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(lcDatabase) << "cannot read the report template" << path << file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}
