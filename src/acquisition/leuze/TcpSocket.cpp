/*
 * IPv4 TCP client link. setAddress and setPort store their values in network byte order. open()
 * creates a non-blocking socket, asks the kernel for software receive stamps, binds to any local
 * port and connects with one bounded poll. read and write then move bytes without blocking and
 * close the link on peer close or hard errors. With stamping on, read uses recvmsg, and
 * stampArrival turns the kernel's wall-clock stamp into station-clock time using a cached offset.
 * lastArrival() returns that time until the next read.
 */
#include "acquisition/leuze/TcpSocket.h"

#include "acquisition/leuze/LinkNotifier.h"
#include "acquisition/serial/StationClock.h"
#include "foundation/LoggingCategories.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <linux/net_tstamp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace Leuze {

namespace {

// Shared by all threads: the constructor increments it and the destructor decrements it.
std::atomic<int> liveSockets { 0 };

const QString Caption = QStringLiteral("TcpSocket");

// Set-up failures go to the process-wide LinkNotifier under the caption "TcpSocket".
void showMessage(const char *text)
{
    LinkNotifier::instance()->notify(Caption, QString::fromLatin1(text));
}

bool wouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

TcpSocket::TcpSocket()
{
    ++liveSockets;
}

TcpSocket::~TcpSocket()
{
    close();
    --liveSockets;
}

int TcpSocket::instanceCount()
{
    return liveSockets.load();
}

// Failed or null text stores INADDR_NONE, the same value as the default.
void TcpSocket::setAddress(const char *dottedText)
{
    in_addr address {};
    if (dottedText && inet_aton(dottedText, &address) != 0)
        m_address = address.s_addr;
    else
        m_address = INADDR_NONE;
}

void TcpSocket::setAddress(const QString &dottedText)
{
    setAddress(dottedText.toLatin1().constData());
}

void TcpSocket::setPort(int port)
{
    // Only the low 16 bits are kept: 70000 becomes 4464.
    m_port = htons(std::uint16_t(port));
}

QString TcpSocket::address() const
{
    in_addr address {};
    address.s_addr = m_address;
    // inet_ntoa returns a static buffer, which is converted to a QString at once.
    return QString::fromLatin1(inet_ntoa(address));
}

int TcpSocket::port() const
{
    return ntohs(m_port);
}

int TcpSocket::open()
{
    if (isOpen())
        close();
    // Preset failure text; only the success paths clear it.
    setErrorString(QStringLiteral("the link cannot be set up"));

    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (m_socket < 0) {
        m_socket = -1;
        showMessage("Could not create socket!");
        return -1;
    }

    // Close at once, without waiting for unsent data.
    const linger noLinger { 0, 0 };
    if (::setsockopt(m_socket, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger) != 0)
        showMessage("Could not set socket option 'do not linger on close'!");
    // Arrival stamps of the received segments; without them the reader takes
    // the time of its reads.
    const int stamping = SOF_TIMESTAMPING_RX_SOFTWARE | SOF_TIMESTAMPING_SOFTWARE;
    // If the option fails, reads fall back to recv and lastArrival() stays empty.
    m_stamped
        = ::setsockopt(m_socket, SOL_SOCKET, SO_TIMESTAMPING, &stamping, sizeof stamping) == 0;
    m_lastArrival.reset();

    const int flags = ::fcntl(m_socket, F_GETFL, 0);
    // Non-blocking mode makes connect return EINPROGRESS instead of waiting indefinitely.
    if (flags < 0 || ::fcntl(m_socket, F_SETFL, flags | O_NONBLOCK) != 0) {
        showMessage("Could not set socket to nonblocking mode!");
        close();
        return -1;
    }

    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    // Port 0 lets the kernel choose an ephemeral local port.
    if (::bind(m_socket, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        showMessage("Could not bind socket to a local address!");
        close();
        return -1;
    }

    sockaddr_in remote {};
    remote.sin_family = AF_INET;
    remote.sin_addr.s_addr = m_address;
    remote.sin_port = m_port;
    // An immediate success is possible, for example on loopback.
    if (::connect(m_socket, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) == 0) {
        setErrorString({});
        return 0;
    }

    const int error = errno;
    if (error == EINPROGRESS || wouldBlock(error)) {
        pollfd fd { m_socket, POLLOUT, 0 };
        int ready = 0;
        do {
            // 1 010 000 us / 1000 gives a 1010 ms wait. An EINTR restarts the full wait.
            ready = ::poll(&fd, 1, ConnectWaitMicroseconds / 1000);
        } while (ready < 0 && errno == EINTR);
        int socketError = 0;
        socklen_t size = sizeof socketError;
        // POLLOUT only means the attempt finished; SO_ERROR tells whether it succeeded.
        if (ready == 1 && (fd.revents & POLLOUT)
            && ::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &socketError, &size) == 0
            && socketError == 0) {
            setErrorString({});
            return 0;
        }
        if (ready == 0)
            setErrorString(QStringLiteral("no answer"));
        else if (socketError == ECONNREFUSED)
            setErrorString(QStringLiteral("connection refused"));
        else
            setErrorString(QString::fromLocal8Bit(strerror(socketError)));
        // Nobody answered in time, or the host refused: the link stays closed.
        qCInfo(lcAcquisition) << "TCP connect to" << address() << port()
                              << "failed:" << (ready == 0 ? "no answer" : strerror(socketError));
        close();
        return -1;
    }
    // Refusal reported straight from connect, without waiting.
    if (error == ECONNREFUSED) {
        // Nobody listens there; like a host that does not answer.
        qCInfo(lcAcquisition) << "TCP connect to" << address() << port() << "refused";
        setErrorString(QStringLiteral("connection refused"));
        close();
        return -1;
    }
    // Any other connect error, such as an unreachable network, is reported through the notifier.
    showMessage("Could not connect to host");
    close();
    return -1;
}

bool TcpSocket::isOpen() const
{
    return m_socket >= 0;
}

void TcpSocket::close()
{
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

int TcpSocket::write(const char *data, int length)
{
    if (!isOpen())
        return 0;
    if (length <= 0)
        return 0;
    // MSG_NOSIGNAL turns a broken peer into an EPIPE error instead of a SIGPIPE. A partial send
    // returns its count, and the caller sends the rest.
    const ssize_t sent = ::send(m_socket, data, std::size_t(length), MSG_NOSIGNAL);
    if (sent > 0)
        return int(sent);
    if (sent < 0 && (wouldBlock(errno) || errno == EINTR))
        return 0;
    // Reached on a hard error, or on a send that moved nothing without EAGAIN or EINTR.
    close();
    return -1;
}

int TcpSocket::read(char *buffer, int capacity)
{
    if (!isOpen())
        return 0;
    if (capacity <= 0)
        return 0;
    // Cleared first, so lastArrival() reflects only this read and stays empty when nothing
    // arrives.
    m_lastArrival.reset();
    ssize_t received = 0;
    if (m_stamped) {
        iovec data { buffer, std::size_t(capacity) };
        // Room for one timestamping message, plus spare space for other control messages.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(scm_timestamping)) + 64];
        msghdr message {};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        received = ::recvmsg(m_socket, &message, 0);
        if (received > 0)
            stampArrival(&message);
    } else {
        received = ::recv(m_socket, buffer, std::size_t(capacity), 0);
    }
    if (received > 0)
        return int(received);
    // After this, isOpen() is false, which is how the caller tells a peer close from "nothing
    // now".
    if (received == 0) {
        // The peer closed the connection.
        close();
        return 0;
    }
    if (wouldBlock(errno) || errno == EINTR)
        return 0;
    close();
    return -1;
}

// The arrival stamp of the newest segment the read took (the system's wall
// clock), as station-clock time. The two clocks' offset is taken once and
// kept, so that one stamp always gives the same time; a time from the future
// or more than a minute old (the wall clock was set) takes the offset anew,
// and is not believed if it stays so.
void TcpSocket::stampArrival(msghdr *message)
{
    // CLOCK_REALTIME is the same clock that SO_TIMESTAMPING software stamps use.
    const auto wallNow = [] {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
    // Every control message is examined; the last believable stamp wins.
    for (cmsghdr *c = CMSG_FIRSTHDR(message); c; c = CMSG_NXTHDR(message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPING)
            continue;
        scm_timestamping stamps {};
        std::memcpy(&stamps, CMSG_DATA(c), sizeof stamps);
        // ts[0] holds the software stamp requested in open(). An all-zero stamp means none was
        // given.
        const timespec &arrived = stamps.ts[0];
        if (arrived.tv_sec == 0 && arrived.tv_nsec == 0)
            continue;
        const double wall = double(arrived.tv_sec) + double(arrived.tv_nsec) / 1e9;
        const auto believable = [](double at) {
            const double now = StationClock::now();
            // A time is believable if it is not after the station clock's now and not more than 60
            // s before it.
            return at <= now && at > now - 60.0;
        };
        // Example: after the wall clock jumps forward by an hour, wall minus the old offset lies
        // in the future, so the offset is measured anew.
        if (!m_clockOffset || !believable(wall - *m_clockOffset))
            m_clockOffset = wallNow() - StationClock::now();
        // If the stamp is still not believable with a fresh offset, m_lastArrival stays empty from
        // the reset in read().
        if (believable(wall - *m_clockOffset))
            m_lastArrival = wall - *m_clockOffset;
    }
}

bool TcpSocket::waitForReadyRead(int msecs)
{
    if (!isOpen())
        return false;
    pollfd fd { m_socket, POLLIN, 0 };
    // A negative wait only probes. As with the serial link, a failed poll also yields true.
    const int ready = ::poll(&fd, 1, msecs < 0 ? 0 : msecs);
    return ready != 0;
}

} // namespace Leuze
