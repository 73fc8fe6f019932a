/*
 * Writes and reads reference checks as rows of table REFERENCE_CHECK on the store's database
 * connection. Both store and history call ensureTable first, which creates the table or adds the
 * axles column, so either may be the first call on a fresh database. Each failure leaves the
 * driver's text in m_error, and the call yields 0 or an empty list.
 */
#include "records/ReferenceCheckStore.h"

#include "foundation/LoggingCategories.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

ReferenceCheckStore::ReferenceCheckStore(QSqlDatabase db)
    : m_db(db)
{ }

bool ReferenceCheckStore::ensureTable()
{
    QSqlQuery q(m_db);
    // "create table if not exists" also succeeds on an existing table, so the column check below
    // runs on every call; a table that already has axles skips the alter.
    if (q.exec(QStringLiteral(
            "create table if not exists REFERENCE_CHECK (id integer primary key autoincrement, "
            "time varchar(19), user varchar(20), vehicle varchar(40), software varchar(120), "
            "counters varchar(60), prefixes text, figures text, pass int, axles text)"))) {
        // A table made before the axle distances had their column gets it;
        // its rows read back without axle distances.
        if (m_db.record(QStringLiteral("REFERENCE_CHECK")).contains(QStringLiteral("axles"))
            || q.exec(QStringLiteral("alter table REFERENCE_CHECK add column axles text")))
            return true;
    }
    // Reached when either statement fails; q holds the error of the one that ran last.
    m_error = q.lastError().text();
    qCWarning(lcDatabase) << "cannot make the reference-check table:" << m_error;
    return false;
}

qint64 ReferenceCheckStore::store(const Entry &e)
{
    if (!ensureTable())
        return 0;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral(
        "insert into REFERENCE_CHECK (time, user, vehicle, software, counters, prefixes, "
        "figures, pass, axles) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The time is kept as text in this pattern, and history parses it back with the same pattern,
    // so both must change together.
    q.addBindValue(e.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    q.addBindValue(e.user);
    q.addBindValue(e.vehicle);
    q.addBindValue(e.software);
    q.addBindValue(e.counters);
    // The prefixes are joined with ";" and split on it again in history with empty parts dropped,
    // so a prefix holding ";" comes back as two.
    q.addBindValue(e.recordPrefixes.join(u';'));
    q.addBindValue(QString::fromUtf8(e.figures));
    q.addBindValue(e.pass ? 1 : 0);
    q.addBindValue(e.axles);
    if (!q.exec()) {
        m_error = q.lastError().text();
        qCWarning(lcDatabase) << "cannot store the reference check:" << m_error;
        return 0;
    }
    qCInfo(lcDatabase) << "reference check stored:" << e.vehicle << (e.pass ? "pass" : "fail");
    // The id the database gave the new row; callers tell success from failure by comparing it with
    // 0.
    return q.lastInsertId().toLongLong();
}

std::vector<ReferenceCheckStore::Entry> ReferenceCheckStore::history()
{
    std::vector<Entry> entries;
    if (!ensureTable())
        return entries;
    QSqlQuery q(m_db);
    // "order by id" returns rows in insertion order, which makes the list oldest first.
    if (!q.exec(QStringLiteral("select id, time, user, vehicle, software, counters, prefixes, "
                               "figures, pass, axles from REFERENCE_CHECK order by id"))) {
        m_error = q.lastError().text();
        return entries;
    }
    while (q.next()) {
        Entry e;
        e.id = q.value(0).toLongLong();
        // A stored text that does not match the pattern gives an invalid QDateTime rather than an
        // error.
        e.time
            = QDateTime::fromString(q.value(1).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        e.user = q.value(2).toString();
        e.vehicle = q.value(3).toString();
        e.software = q.value(4).toString();
        e.counters = q.value(5).toString();
        e.recordPrefixes = q.value(6).toString().split(u';', Qt::SkipEmptyParts);
        e.figures = q.value(7).toString().toUtf8();
        // Any nonzero value reads as a pass.
        e.pass = q.value(8).toInt() != 0;
        // Rows stored before the axles column existed hold null here, which reads as an empty
        // string, meaning no axle distances were checked.
        e.axles = q.value(9).toString();
        entries.push_back(e);
    }
    return entries;
}
