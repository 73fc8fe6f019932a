#include "records/LoginThrottle.h"

#include "foundation/LoggingCategories.h"

LoginThrottle &LoginThrottle::shared()
{
    static LoginThrottle throttle;
    return throttle;
}

qint64 LoginThrottle::remainingMs() const
{
    if (!m_locked || m_until.hasExpired())
        return 0;
    return qMax<qint64>(1, m_until.remainingTime());
}

void LoginThrottle::recordFailure()
{
    if (m_locked && m_until.hasExpired()) {
        // The wait is over: one more failure waits again.
        m_locked = false;
        m_failures = MaxFailures - 1;
    }
    ++m_failures;
    if (m_failures >= MaxFailures) {
        m_locked = true;
        m_until.setRemainingTime(m_lockoutMs);
        qCWarning(lcStation) << m_failures << "failed logins in a row; the next attempt waits"
                             << m_lockoutMs / 1000 << "s";
    }
}

void LoginThrottle::recordSuccess()
{
    reset();
}

void LoginThrottle::reset()
{
    m_failures = 0;
    m_locked = false;
}

QString LoginThrottle::failureText()
{
    return QStringLiteral("用户名或密码错误");
}

QString LoginThrottle::waitText(qint64 remainingMs)
{
    return QStringLiteral("登录失败次数过多，请 %1 秒后再试").arg((remainingMs + 999) / 1000);
}
