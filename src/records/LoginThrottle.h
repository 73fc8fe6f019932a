#pragma once

#include <QDeadlineTimer>
#include <QString>

// Slows down guessing at the login dialog and the change-user panel: after
// MaxFailures failed logins in a row, the next attempt waits LockoutMs. One
// throttle serves the whole program.
class LoginThrottle
{
public:
    static constexpr int MaxFailures = 5;
    static constexpr int DefaultLockoutMs = 30000;

    static LoginThrottle &shared();

    // Milliseconds until the next attempt may be made; 0: now.
    qint64 remainingMs() const;
    void recordFailure();
    void recordSuccess();
    int failures() const { return m_failures; }

    // Tests shorten the wait.
    void setLockoutMs(int ms) { m_lockoutMs = ms; }
    void reset();

    // One message for an unknown user and a wrong password alike.
    static QString failureText(); // "用户名或密码错误"
    static QString waitText(qint64 remainingMs); // "登录失败次数过多，请 N 秒后再试"

private:
    int m_failures = 0;
    int m_lockoutMs = DefaultLockoutMs;
    QDeadlineTimer m_until { QDeadlineTimer::Forever };
    bool m_locked = false;
};
