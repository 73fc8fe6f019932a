/*
 * Counts failed logins in the LOGIN_THROTTLE table of the connection named at construction. Each
 * public call looks up that connection, creates the table if it is missing, then reads or rewrites
 * one row per (scope, key). Name rows are keyed by the SHA-256 hex digest of the name, and the
 * station row by a fixed key. recordFailure raises both rows and trims old name rows in one
 * transaction. remainingMs returns the longer of the two waits, and recordSuccess deletes the
 * name's row and the station row. Times come from the injected clock, so tests can step them.
 */
#include "records/LoginThrottle.h"

#include "foundation/LoggingCategories.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString tableName = QStringLiteral("LOGIN_THROTTLE");
// The station's own row; a name's key is a 64-digit digest, never this.
const QString stationKey = QStringLiteral("station");

// A failure is logged with its label and reported as false, so callers go on as if no row existed
// rather than stop.
bool run(QSqlQuery &query, const char *what)
{
    if (query.exec())
        return true;
    qCWarning(lcDatabase) << "login throttle:" << what << "failed:" << query.lastError().text();
    return false;
}

} // namespace

LoginThrottle::LoginThrottle(const QString &connectionName)
    : m_connection(
        connectionName.isEmpty() ? QLatin1String(QSqlDatabase::defaultConnection) : connectionName)
{
    // An empty clock installs the wall clock, so m_clock is always callable.
    setClock({});
}

LoginThrottle &LoginThrottle::shared()
{
    static LoginThrottle throttle;
    return throttle;
}

void LoginThrottle::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); });
}

QSqlDatabase LoginThrottle::database() const
{
    // false: the connection is only looked up, not opened. A closed or missing connection makes
    // ensureTable fail, and every count then reads as none.
    return QSqlDatabase::database(m_connection, false);
}

bool LoginThrottle::ensureTable(QSqlDatabase db) const
{
    if (!db.isOpen())
        return false;
    // Databases made before the throttle kept its counts lack the table.
    QSqlQuery query(db);
    query.prepare(QStringLiteral("create table if not exists %1 (scope int, namekey varchar(64), "
                                 "failures int, lockeduntil int, lastfailure int, "
                                 "primary key (scope, namekey))")
                      .arg(tableName));
    return run(query, "creating its table");
}

QString LoginThrottle::keyOf(const QString &name)
{
    // The hex digest is 64 ASCII characters, so the Latin-1 conversion keeps them unchanged and
    // they fit the varchar(64) column.
    return QString::fromLatin1(
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex());
}

LoginThrottle::Count LoginThrottle::read(QSqlDatabase db, Scope scope, const QString &key) const
{
    Count count;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT failures, lockeduntil, lastfailure FROM %1 "
                                 "WHERE scope = ? AND namekey = ?")
                      .arg(tableName));
    query.addBindValue(int(scope));
    query.addBindValue(key);
    // No row, or a failed statement, leaves the default Count: no failures, never locked.
    if (run(query, "reading a count") && query.next()) {
        count.failures = query.value(0).toInt();
        count.lockedUntil = query.value(1).toLongLong();
        count.lastFailure = query.value(2).toLongLong();
    }
    return count;
}

void LoginThrottle::write(
    QSqlDatabase db, Scope scope, const QString &key, const Count &count) const
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("insert or replace into %1 values(?, ?, ?, ?, ?)").arg(tableName));
    query.addBindValue(int(scope));
    query.addBindValue(key);
    query.addBindValue(count.failures);
    query.addBindValue(count.lockedUntil);
    query.addBindValue(count.lastFailure);
    run(query, "storing a count");
}

qint64 LoginThrottle::waitOf(QSqlDatabase db, Scope scope, const QString &key, qint64 now) const
{
    Count count = read(db, scope, key);
    // Example with the 30000 ms lockout: lockedUntil 100000 at now 90000 gives 10000, and from now
    // 100000 on it gives 0. If the clock was set back to 40000, the 60000 left exceeds a lockout,
    // so the row is rewritten to 70000 and 30000 is returned.
    if (count.lockedUntil <= now)
        return 0;
    if (count.lockedUntil - now > m_lockoutMs) {
        // The clock was set back: the wait ends one lockout from now.
        count.lockedUntil = now + m_lockoutMs;
        write(db, scope, key, count);
    }
    return count.lockedUntil - now;
}

qint64 LoginThrottle::remainingMs(const QString &name)
{
    QSqlDatabase db = database();
    if (!ensureTable(db))
        return 0;
    const qint64 now = m_clock();
    // A name is held back by its own wait or by the station's, whichever ends later.
    return qMax(waitOf(db, Station, stationKey, now), waitOf(db, Name, keyOf(name), now));
}

void LoginThrottle::countFailure(
    QSqlDatabase db, Scope scope, const QString &key, int limit, qint64 now)
{
    Count count = read(db, scope, key);
    // Example with limit 5: a name whose lock has ended restarts at 4, so its next failure makes 5
    // and locks again at once. A row never locked (lockedUntil 0) simply keeps counting.
    if (count.lockedUntil > 0 && count.lockedUntil <= now) {
        // The wait is over: one more failure waits again.
        count.failures = limit - 1;
        count.lockedUntil = 0;
    }
    ++count.failures;
    count.lastFailure = now;
    // Each failure at or past the limit renews the lock from now, so failing while still locked
    // extends the wait.
    if (count.failures >= limit) {
        count.lockedUntil = now + m_lockoutMs;
        qCWarning(lcStation).noquote()
            << count.failures << "failed logins in a row"
            << (scope == Station ? "at this station" : "with one user name")
            << "- the next attempt waits" << m_lockoutMs / 1000 << "s";
    }
    write(db, scope, key, count);
}

void LoginThrottle::forgetOldNames(QSqlDatabase db, qint64 now) const
{
    QSqlQuery old(db);
    // Drops name rows that are not locked now and whose last failure is more than ForgetAfterMs
    // old. The station row is never removed here.
    old.prepare(QStringLiteral("delete from %1 where scope = ? and lockeduntil <= ? and "
                               "lastfailure < ?")
                    .arg(tableName));
    old.addBindValue(int(Name));
    old.addBindValue(now);
    old.addBindValue(now - ForgetAfterMs);
    run(old, "forgetting old names");

    // Many names in a short time: the least recent go first.
    QSqlQuery surplus(db);
    // Keeps the MaxTrackedNames name rows with the latest failures, with the higher rowid winning
    // ties, and deletes the rest.
    surplus.prepare(QStringLiteral("delete from %1 where scope = ? and rowid not in "
                                   "(select rowid from %1 where scope = ? "
                                   "order by lastfailure desc, rowid desc limit ?)")
                        .arg(tableName));
    surplus.addBindValue(int(Name));
    surplus.addBindValue(int(Name));
    surplus.addBindValue(MaxTrackedNames);
    run(surplus, "bounding the names kept");
}

void LoginThrottle::recordFailure(const QString &name)
{
    QSqlDatabase db = database();
    if (!ensureTable(db)) {
        qCWarning(lcStation) << "failed login not counted: no local database";
        return;
    }
    const qint64 now = m_clock();
    // If no transaction can begin, the statements still run, each on its own, and nothing is
    // committed at the end.
    const bool transaction = db.transaction();
    countFailure(db, Name, keyOf(name), MaxFailures, now);
    countFailure(db, Station, stationKey, StationMaxFailures, now);
    forgetOldNames(db, now);
    if (transaction && !db.commit())
        qCWarning(lcDatabase) << "login throttle: not committed:" << db.lastError().text();
}

void LoginThrottle::recordSuccess(const QString &name)
{
    QSqlDatabase db = database();
    if (!ensureTable(db))
        return;
    QSqlQuery query(db);
    // One statement clears this name's row and the station row; other names keep their counts.
    query.prepare(QStringLiteral("delete from %1 where (scope = ? and namekey = ?) or scope = ?")
                      .arg(tableName));
    query.addBindValue(int(Name));
    query.addBindValue(keyOf(name));
    query.addBindValue(int(Station));
    run(query, "clearing a count");
}

int LoginThrottle::failures(const QString &name)
{
    QSqlDatabase db = database();
    return ensureTable(db) ? read(db, Name, keyOf(name)).failures : 0;
}

int LoginThrottle::stationFailures()
{
    QSqlDatabase db = database();
    return ensureTable(db) ? read(db, Station, stationKey).failures : 0;
}

void LoginThrottle::reset()
{
    QSqlDatabase db = database();
    if (!ensureTable(db))
        return;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("delete from %1").arg(tableName));
    run(query, "clearing");
}

QString LoginThrottle::failureText()
{
    return QStringLiteral("用户名或密码错误");
}

QString LoginThrottle::waitText(qint64 remainingMs)
{
    // Rounds up to whole seconds: 1 ms gives 1, 30000 gives 30, 30001 gives 31.
    return QStringLiteral("登录失败次数过多，请 %1 秒后再试").arg((remainingMs + 999) / 1000);
}
