#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <vector>

// The reference-vehicle checks of the station, kept in the local database
// (table "REFERENCE_CHECK", made on first use): when, by whom, with which
// software and event counters, the vehicle, the record prefixes of the passes
// and the check's figures as its JSON line. The certified axle distances have
// a column of their own ("axles", added to a table made before it; a check
// stored without it reads back without axle distances).
class ReferenceCheckStore
{
public:
    struct Entry {
        qint64 id = 0;
        QDateTime time;
        QString user;
        QString vehicle;
        QString axles; // certified axle distances, "3200,1350"; empty: none checked
        QString software; // the software identification in force
        QString counters; // the event counters in force
        QStringList recordPrefixes;
        QByteArray figures; // ReferenceCheck::toJson
        bool pass = false;
    };

    explicit ReferenceCheckStore(QSqlDatabase db = QSqlDatabase::database());

    // Stores a check; returns its id, or 0 when it could not be stored.
    qint64 store(const Entry &entry);
    // Every stored check, oldest first.
    std::vector<Entry> history();
    QString lastError() const { return m_error; }

private:
    bool ensureTable();

    QSqlDatabase m_db;
    QString m_error;
};
