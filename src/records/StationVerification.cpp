/*
 * Runs the inspector's check on an open database or on a database file and condenses the result
 * into one summary line. Problems from the event log and from the sealed measurements go into one
 * list.
 */
#include "records/StationVerification.h"

#include "records/EventCounters.h"
#include "records/EventLog.h"
#include "records/LocalDatabase.h"
#include "records/MeasureSeal.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

StationVerification StationVerification::run(QSqlDatabase db)
{
    StationVerification v;
    v.problems << EventLog::verify(db);
    v.logEntries = int(EventLog::entries(db).size());
    // MeasureSeal::verify also writes the number of records it checked into v.records through the
    // pointer.
    v.problems << MeasureSeal::verify(db, &v.records);
    v.counters = EventCounters::of(db).text();
    return v;
}

StationVerification StationVerification::runOnFile(const QString &path)
{
    const QString connection = QStringLiteral("station-verification");
    StationVerification v;
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QString::fromLatin1(LocalDatabase::DriverName), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // A missing path or a directory is refused before the driver opens anything.
        if (!QFileInfo(path).isFile() || !db.open()) {
            v.problems << QStringLiteral("本地数据库 %1 无法打开（%2）")
                              .arg(QFileInfo(path).absoluteFilePath(), db.lastError().text());
        } else {
            v = run(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return v;
}

QString StationVerification::summary() const
{
    const QString checked = QStringLiteral("事件记录 %1 条，测量记录 %2 条，%3")
                                .arg(logEntries)
                                .arg(records)
                                .arg(counters);
    if (holds())
        return QStringLiteral("校验通过：") + checked;
    return QStringLiteral("校验发现 %1 个问题：").arg(problems.size()) + checked;
}
