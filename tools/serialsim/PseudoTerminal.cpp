#include "PseudoTerminal.h"

#include "foundation/StationSettings.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    // Both ends are closed on exec, so that no program started meanwhile keeps
    // the line alive once this one is gone.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[256] = {};
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0
        || ::ptsname_r(m_master, name, sizeof name) != 0) {
        close();
        return;
    }
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Without its link the line would be known by the terminal's number alone,
    // which the system hands to the next terminal made once this one is gone.
    m_path = m_linkFolder.filePath(QStringLiteral("tty"));
    if (m_slave < 0 || !m_linkFolder.isValid()
        || !QFile::link(QString::fromLocal8Bit(name), m_path)) {
        close();
        return;
    }
    termios raw {};
    ::tcgetattr(m_slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_slave, TCSANOW, &raw);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal()
{
    close();
}

// The link goes first: nothing opens the terminal's number by it once both
// ends are closed and the number is free for the next terminal.
void PseudoTerminal::close()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
}

bool PseudoTerminal::send(const QByteArray &bytes, int timeoutMs)
{
    qsizetype done = 0;
    int waited = 0;
    while (m_master >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // Nobody reads the line: a device would overrun, so the rest is dropped.
        if (waited >= timeoutMs)
            return true;
        pollfd p { m_master, POLLOUT, 0 };
        ::poll(&p, 1, 10);
        waited += 10;
    }
    return m_master >= 0;
}

QByteArray PseudoTerminal::receive(int timeoutMs)
{
    QByteArray got;
    if (m_master < 0)
        return got;
    pollfd p { m_master, POLLIN, 0 };
    if (::poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN))
        return got;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(m_master, buffer, sizeof buffer)) > 0)
        got.append(buffer, n);
    return got;
}

bool PseudoTerminal::mapToPort(int port, const QString &stationFile) const
{
    return isValid()
        && StationSettings::setValue(QStringLiteral("Linux/COM%1").arg(port), m_path, stationFile);
}
