#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <functional>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

// The far end of a serial line: a pseudo-terminal whose slave side the
// station opens by path. The peer keeps the slave open too, so the line lives
// on while the station closes and reopens it.
class PtyPeer
{
public:
    PtyPeer()
    {
        // Both ends are closed on exec: a program started meanwhile by another
        // thread must not keep the line alive after the peer hangs up.
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[256] = {};
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0
            || ::ptsname_r(m_master, name, sizeof name) != 0) {
            hangUp();
            return;
        }
        m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The station opens a link that lives only as long as this line: the
        // system hands a closed terminal's number to the next one made, and a
        // station still reopening a line that hung up must not take that one.
        // Without the link there is no line.
        m_path = m_linkFolder.filePath(QStringLiteral("tty"));
        if (m_slave < 0 || !m_linkFolder.isValid()
            || !QFile::link(QString::fromLocal8Bit(name), m_path)) {
            hangUp();
            return;
        }
        // A serial line neither echoes nor edits lines.
        termios raw {};
        ::tcgetattr(m_slave, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_slave, TCSANOW, &raw);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPeer() { hangUp(); }
    PtyPeer(const PtyPeer &) = delete;
    PtyPeer &operator=(const PtyPeer &) = delete;

    bool isValid() const { return m_master >= 0; }
    QString path() const { return m_path; }
    int slave() const { return m_slave; }

    void send(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (m_master >= 0 && done < bytes.size()) {
            const ssize_t n
                = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += n;
            else
                ::usleep(1000);
        }
    }

    // Collects what the station sent until `enough` says so or the time is up.
    QByteArray receive(const std::function<bool(const QByteArray &)> &enough, int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_master >= 0 && !enough(m_received) && timer.elapsed() < timeoutMs) {
            pollfd p { m_master, POLLIN, 0 };
            if (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
                char buf[4096];
                const ssize_t n = ::read(m_master, buf, sizeof buf);
                if (n > 0)
                    m_received.append(buf, n);
            }
        }
        return m_received;
    }
    QByteArray receiveCount(qsizetype count, int timeoutMs = 20000)
    {
        return receive([count](const QByteArray &b) { return b.size() >= count; }, timeoutMs);
    }
    void clearReceived() { m_received.clear(); }

    // The line goes away with its name, as an unplugged adapter's device does:
    // the link first, so that nothing opens the terminal's number by it once
    // both ends are closed and the number is free for the next line.
    void hangUp()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
        m_master = m_slave = -1;
    }

    termios lineSettings() const
    {
        termios t {};
        ::tcgetattr(m_slave, &t);
        return t;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QTemporaryDir m_linkFolder;
    QString m_path;
    QByteArray m_received;
};

// Waits for a condition with a generous limit; the condition's value is the
// result.
inline bool eventually(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        ::usleep(2000);
    }
    return true;
}
