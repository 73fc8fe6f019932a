#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What an inspector checks on a station: the event log's chain and every
// sealed measurement (row, record files, pictures). The window's check and
// `gantrix-cli verify` both run it.
struct StationVerification {
    QStringList problems; // one line per problem
    int logEntries = 0;
    int records = 0;
    QString counters; // EventCounters::text()

    bool holds() const { return problems.isEmpty(); }
    // "校验通过：…" or "校验发现 3 个问题：…" with the numbers checked.
    QString summary() const;

    static StationVerification run(QSqlDatabase db);

    // Opens the database file at path read-only on its own connection, runs
    // the check and closes it again; a file that cannot be opened is one problem.
    static StationVerification runOnFile(const QString &path);
};
