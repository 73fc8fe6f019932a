/*
 * Builds the text of the host program's result file from the result fields and writes it into a
 * folder. text() lays out measured sizes, the percent deviations and pass flags from
 * ResultJudgement, and the axle distances. write() removes any old file, encodes the text in the
 * local code page and saves it through QSaveFile. judgedFlags reads the station setting that
 * callers can pass as judged.
 */
#include "platform/ResultFile.h"

#include "foundation/IniDocument.h"
#include "foundation/LoggingCategories.h"
#include "foundation/StationSettings.h"
#include "platform/ResultJudgement.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

QString ResultFile::fileName()
{
    return QStringLiteral("TestResult.flag");
}

bool ResultFile::judgedFlags()
{
    // A missing or non-numeric value gives toInt 0, so anything but 1 means unjudged flags.
    return StationSettings::value(QStringLiteral("Calibration/MeasureEnd"), QStringLiteral("0"))
               .toInt()
        == 1;
}

QString ResultFile::text(const ResultFields &fields, bool judged)
{
    const auto percents = ResultJudgement::percentDeviations(fields);
    // Elements 0, 1 and 2 are written as the length, width and height lines.
    const auto flags = ResultJudgement::resultFileFlags(fields, judged);
    QString out;
    QTextStream stream(&out);
    const QString eol = QStringLiteral("\r\n");
    stream << QStringLiteral("[结果]") << eol;
    stream << QStringLiteral("长=") << fields.length << eol;
    stream << QStringLiteral("宽=") << fields.width << eol;
    stream << QStringLiteral("高=") << fields.height << eol;
    stream << QStringLiteral("长百分比=") << percents[0] << eol;
    stream << QStringLiteral("宽百分比=") << percents[1] << eol;
    stream << QStringLiteral("高百分比=") << percents[2] << eol;
    stream << QStringLiteral("长判定=") << flags[0] << eol;
    stream << QStringLiteral("宽判定=") << flags[1] << eol;
    stream << QStringLiteral("高判定=") << flags[2] << eol;
    stream << QStringLiteral("一二轴轴距=") << fields.axleDistances[0] << eol;
    stream << QStringLiteral("二三轴轴距=") << fields.axleDistances[1] << eol;
    stream << QStringLiteral("三四轴轴距=") << fields.axleDistances[2] << eol;
    stream << QStringLiteral("四五轴轴距=") << fields.axleDistances[3];
    stream.flush();
    return out;
}

bool ResultFile::write(const QString &folder, const ResultFields &fields, bool judged)
{
    const QString path = QDir(folder).filePath(fileName());
    // A failed removal is only logged and the write goes on.
    if (QFile::exists(path) && !QFile::remove(path))
        qCWarning(lcPlatform) << "cannot delete the old result file" << path;
    // Written under a temporary name and renamed, so the host program never
    // reads a half-written file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcPlatform) << "cannot create the result file" << path << file.errorString();
        return false;
    }
    // The write's own result is not checked; commit() reports any failure of the file.
    file.write(IniDocument::encodeLocal(text(fields, judged)));
    if (!file.commit()) {
        qCWarning(lcPlatform) << "cannot write the result file" << path << file.errorString();
        return false;
    }
    return true;
}
