#include "PseudoTerminal.h"

#include "foundation/StationSettings.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    m_path = m_linkFolder.filePath(QStringLiteral("tty"));
    if (!m_linkFolder.isValid() || !QFile::link(QString::fromLocal8Bit(name), m_path))
        m_path = QString::fromLocal8Bit(name);
    termios raw {};
    ::tcgetattr(m_slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_slave, TCSANOW, &raw);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal()
{
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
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
