/*
 * Builds a passage's record path prefix from its body type and local time, and recovers the prefix
 * and body type from a side record path.
 */
#include "foundation/RecordPrefix.h"

#include <QDir>
#include <QFileInfo>

QString RecordPrefix::make(int bodyType, const QDateTime &localTime)
{
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    return QString::asprintf("Datas//%d//R%04d%02d%02d_%02d%02d%02d$", bodyType, d.year(),
        d.month(), d.day(), t.hour(), t.minute(), t.second());
}

QString RecordPrefix::fromRecordPath(const QString &recordPath)
{
    return recordPath.left(qMax<qsizetype>(0, recordPath.size() - 5));
}

int RecordPrefix::bodyTypeOfRecordPath(const QString &recordPath)
{
    const QString folder = QFileInfo(QDir::fromNativeSeparators(recordPath)).dir().dirName();
    bool ok = false;
    const int n = folder.toInt(&ok);
    // A folder named "7" gives 7; a non-numeric or negative name gives -1.
    return ok && n >= 0 ? n : -1;
}
