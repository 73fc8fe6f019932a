#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The event log of the legally relevant parameters (LegalParameters): one
// entry per change, in table "EVENTLOG" of the local database, which the
// program only appends to: no page or command edits or deletes entries. Each
// entry carries a SHA-256 over its own fields and the previous entry's hash, so an
// entry edited or deleted with outside tools breaks the chain. The sequence
// number and hash of the last entry are also kept in a file beside the
// database ("<database>.eventlog"), which shows a deleted last entry.
class EventLog
{
public:
    static constexpr const char *Table = "EVENTLOG";
    // The user of a change found at start-up in a store changed outside the program.
    static constexpr const char *OutsideUser = "外部修改";
    // The user of the entries that record the values found at the log's first start.
    static constexpr const char *BaselineUser = "初始值";
    // The value text of a parameter whose value is secret.
    static constexpr const char *SecretValue = "（保密）";

    struct Entry {
        qint64 sequence = 0;
        QString time; // "yyyy-MM-dd hh:mm:ss"
        QString user;
        QString parameter;
        QString oldValue;
        QString newValue;
        QString hash; // hex SHA-256
    };

    // Creates the table when missing.
    static bool ensureTable(QSqlDatabase db);

    // Appends one entry (nothing when oldValue equals newValue).
    static bool append(QSqlDatabase db, const QString &user, const QString &parameter,
        const QString &oldValue, const QString &newValue,
        const QDateTime &time = QDateTime::currentDateTime());

    // Every entry by sequence number.
    static QList<Entry> entries(QSqlDatabase db);

    // The hash an entry must carry after an entry with previousHash (the first
    // entry follows 64 zeros).
    static QString hashOf(const Entry &entry, const QString &previousHash);
    static QString firstPreviousHash();

    // Parameter -> its value after the last logged change.
    static QMap<QString, QString> lastValues(QSqlDatabase db);

    // Compares the values stored now with the last logged ones and logs every
    // difference as a change by OutsideUser. A log without entries records
    // every value as it is, by BaselineUser (the baseline, counted on no
    // counter). Returns the number of entries written.
    static int reconcile(QSqlDatabase db, const QMap<QString, QString> &current,
        const QDateTime &time = QDateTime::currentDateTime());

    // One line per fault of the chain (an edited, inserted or deleted entry);
    // empty when the chain holds.
    static QStringList verify(QSqlDatabase db);

    // The entries as CSV (UTF-8 with a byte-order mark, for spreadsheets).
    static QByteArray toCsv(const QList<Entry> &entries);

    // The file beside the database that keeps the last sequence number and
    // hash; empty for an in-memory database.
    static QString headPath(QSqlDatabase db);

private:
    static qint64 headSequence(QSqlDatabase db);
    static void writeHead(QSqlDatabase db, const Entry &last);
};
