#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A fake scanner for the driver tests, written on plain sockets and apart from
// the station's link layer: it listens on a loopback address, accepts the
// station, collects the commands it receives (the text between STX and ETX)
// and sends whatever bytes a test gives it.
class ScannerPeer
{
public:
    // Listens on address:port; port 0 picks a free one.
    explicit ScannerPeer(const char *address = "127.0.0.1", int port = 0)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        ::inet_pton(AF_INET, address, &a.sin_addr);
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
            || ::listen(m_listener, 4) != 0) {
            ::close(m_listener);
            m_listener = -1;
            return;
        }
        socklen_t len = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~ScannerPeer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        closeClient();
        if (m_listener >= 0)
            ::close(m_listener);
    }

    bool isListening() const { return m_listener >= 0; }
    int port() const { return m_port; }

    // Waits until the station is connected.
    bool waitForClient(int msecs = 10000)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(
            lock, std::chrono::milliseconds(msecs), [this] { return m_client >= 0; });
    }

    // Waits until a command equal to `command` has arrived (after `from` commands).
    bool waitForCommand(const QString &command, int msecs = 15000)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(
            lock, std::chrono::milliseconds(msecs), [&] { return m_commands.contains(command); });
    }

    // Waits until the peer saw the station close the connection.
    bool waitForClose(int msecs = 10000)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(
            lock, std::chrono::milliseconds(msecs), [this] { return m_closed; });
    }

    QStringList commands() const
    {
        std::lock_guard lock(m_mutex);
        return m_commands;
    }

    // Sends all bytes (blocking until they are out); false when the station is gone.
    bool send(const QByteArray &bytes)
    {
        int client = -1;
        {
            std::lock_guard lock(m_mutex);
            client = m_client;
        }
        if (client < 0)
            return false;
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(
                client, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    // Closes the station's connection from this side.
    void closeClient()
    {
        std::lock_guard lock(m_mutex);
        if (m_client >= 0) {
            ::shutdown(m_client, SHUT_RDWR);
            ::close(m_client);
            m_client = -1;
        }
    }

    static QByteArray framed(const QByteArray &text) { return '\x02' + text + '\x03'; }

    // A polar measurement telegram: scan number, header, one 5-digit range per beam.
    static QByteArray polar(int scanNumber, const std::vector<int> &ranges)
    {
        QByteArray text = QByteArray::number(scanNumber).rightJustified(10, '0') + " 001 ";
        for (int r : ranges)
            text += QByteArray::number(r).rightJustified(5, '0') + ' ';
        return framed(text);
    }

private:
    void serve()
    {
        QByteArray pending;
        while (!m_stop) {
            int client = -1;
            {
                std::lock_guard lock(m_mutex);
                client = m_client;
            }
            pollfd p { client >= 0 ? client : m_listener, POLLIN, 0 };
            if (::poll(&p, 1, 20) <= 0)
                continue;
            if (client < 0) {
                const int c = ::accept(m_listener, nullptr, nullptr);
                if (c >= 0) {
                    int on = 1;
                    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                    std::lock_guard lock(m_mutex);
                    m_client = c;
                    m_closed = false;
                    m_changed.notify_all();
                }
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) {
                std::lock_guard lock(m_mutex);
                if (m_client == client) {
                    ::close(m_client);
                    m_client = -1;
                }
                m_closed = true;
                m_changed.notify_all();
                continue;
            }
            pending.append(buffer, n);
            for (;;) {
                const qsizetype stx = pending.indexOf('\x02');
                const qsizetype etx = stx < 0 ? -1 : pending.indexOf('\x03', stx);
                if (etx < 0)
                    break;
                std::lock_guard lock(m_mutex);
                m_commands << QString::fromLatin1(pending.mid(stx + 1, etx - stx - 1));
                pending.remove(0, etx + 1);
                m_changed.notify_all();
            }
        }
    }

    int m_listener = -1;
    int m_port = 0;
    int m_client = -1;
    bool m_closed = false;
    std::atomic<bool> m_stop { false };
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_commands;
    std::thread m_thread;
};
