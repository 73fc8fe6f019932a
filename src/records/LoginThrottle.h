#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

// Slows down guessing at the login dialog and the change-user panel. Failed
// logins are counted per user name and for the station as a whole, in table
// LOGIN_THROTTLE of the local database, so a restart of the program does not
// forget them:
// - after MaxFailures failures in a row for one name, the next attempt with
//   that name waits the lockout time;
// - after StationMaxFailures failures in a row with any names, the next
//   attempt with any name waits as well.
// Once a wait is over, one more failure waits again; a successful login clears
// its name's count and the station's. Names are kept as SHA-256 digests (a
// password typed into the name field is not stored), at most MaxTrackedNames
// of them, each forgotten a day after its last failure.
class LoginThrottle
{
public:
    static constexpr int MaxFailures = 5;
    static constexpr int StationMaxFailures = 20;
    static constexpr int DefaultLockoutMs = 30000;
    static constexpr int MaxTrackedNames = 256;
    static constexpr qint64 ForgetAfterMs = 24 * 3600 * 1000;

    // Milliseconds since the epoch: the wall clock, which a restart keeps.
    using Clock = std::function<qint64()>;

    // The throttle over the database of this connection (the local database's
    // default connection when none is given).
    explicit LoginThrottle(const QString &connectionName = QString());

    // The program's throttle, on the default connection.
    static LoginThrottle &shared();

    // Milliseconds until the next attempt with this name may be made; 0: now.
    qint64 remainingMs(const QString &name);
    void recordFailure(const QString &name);
    void recordSuccess(const QString &name);
    // Failures in a row with this name, and with any name.
    int failures(const QString &name);
    int stationFailures();

    // Tests shorten the wait and set the clock.
    void setLockoutMs(int ms) { m_lockoutMs = ms; }
    void setClock(Clock clock);
    // Forgets every count and wait.
    void reset();

    // One message for an unknown user and a wrong password alike.
    static QString failureText(); // "用户名或密码错误"
    static QString waitText(qint64 remainingMs); // "登录失败次数过多，请 N 秒后再试"

private:
    struct Count {
        int failures = 0;
        qint64 lockedUntil = 0; // ms since the epoch; 0: never locked
        qint64 lastFailure = 0;
    };
    enum Scope { Station = 0, Name = 1 };

    QSqlDatabase database() const;
    bool ensureTable(QSqlDatabase db) const;
    static QString keyOf(const QString &name);
    Count read(QSqlDatabase db, Scope scope, const QString &key) const;
    void write(QSqlDatabase db, Scope scope, const QString &key, const Count &count) const;
    // The wait left at now, at most one lockout (a clock set back does not
    // lengthen it); 0 when none.
    qint64 waitOf(QSqlDatabase db, Scope scope, const QString &key, qint64 now) const;
    void countFailure(QSqlDatabase db, Scope scope, const QString &key, int limit, qint64 now);
    void forgetOldNames(QSqlDatabase db, qint64 now) const;

    QString m_connection;
    int m_lockoutMs = DefaultLockoutMs;
    Clock m_clock;
};
