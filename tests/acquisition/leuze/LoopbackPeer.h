#pragma once

// The far end of a scanner link in tests: a listening TCP socket on 127.0.0.1
// and the accepted connection, driven with plain blocking POSIX calls.

#include <QByteArray>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <utility>

namespace LinkTest {

// Generous: the machine is shared and may be slow.
constexpr int WaitMs = 20000;

class LoopbackPeer
{
public:
    LoopbackPeer() = default;
    explicit LoopbackPeer(int fd)
        : m_fd(fd)
    { }
    LoopbackPeer(LoopbackPeer &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    { }
    LoopbackPeer &operator=(LoopbackPeer &&other) noexcept
    {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        return *this;
    }
    ~LoopbackPeer() { close(); }

    bool isValid() const { return m_fd >= 0; }

    void send(const QByteArray &bytes) const
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(
                m_fd, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw std::runtime_error("loopback peer: send failed");
            sent += n;
        }
    }

    // Everything that arrives until `count` bytes are there or the wait ends.
    QByteArray receive(int count, int waitMs = WaitMs) const
    {
        QByteArray bytes;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (bytes.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0)
                break;
            pollfd fd { m_fd, POLLIN, 0 };
            if (::poll(&fd, 1, int(left)) <= 0)
                break;
            char chunk[4096];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            bytes.append(chunk, n);
        }
        return bytes;
    }

    // What is there after a short settle (for "nothing was sent" checks).
    QByteArray pending(int settleMs = 100) const { return receive(1 << 20, settleMs); }

    void close()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    // Closes with a reset instead of an orderly shutdown.
    void reset()
    {
        if (m_fd < 0)
            return;
        const linger abort { 1, 0 };
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        close();
    }

private:
    int m_fd = -1;
};

class LoopbackListener
{
public:
    explicit LoopbackListener(int backlog = 8)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_fd, backlog) != 0)
            throw std::runtime_error("loopback listener: cannot listen");
        socklen_t size = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &size);
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackListener() { ::close(m_fd); }
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    int port() const { return m_port; }

    LoopbackPeer accept(int waitMs = WaitMs) const
    {
        pollfd fd { m_fd, POLLIN, 0 };
        if (::poll(&fd, 1, waitMs) != 1)
            return LoopbackPeer();
        return LoopbackPeer(::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC));
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A port on 127.0.0.1 where nobody listens (bound and released again).
inline int unusedPort()
{
    LoopbackListener probe;
    return probe.port();
}

} // namespace LinkTest
