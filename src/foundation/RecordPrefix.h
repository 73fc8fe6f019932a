#pragma once

#include <QDateTime>
#include <QString>

// The path prefix of one passage's record files,
// "Datas//<body type>//RYYYYMMDD_hhmmss$", relative to the working directory.
class RecordPrefix
{
public:
    static QString make(int bodyType, const QDateTime &localTime);
    // The prefix of a side record path: the path without its last five
    // characters ("0.rec" or "1.rec").
    static QString fromRecordPath(const QString &recordPath);
    // The body-type number of the record's "Datas/<n>/" folder, or -1.
    static int bodyTypeOfRecordPath(const QString &recordPath);
};
