/*
 * Runs a loopback HTTP peer that never gives a usable answer, so tests can check how the station's
 * web-service calls end. The constructor binds a listening socket to a free port and starts a
 * thread that accepts one connection at a time. Each connection is answered in one of two ways: a
 * header that arrives one byte per interval and never finishes, or a 3 MiB body sent as fast as
 * the socket takes it. The destructor sets the stop flag and joins the thread. The counters are
 * atomics because the test thread reads them while the serving thread writes them.
 */
#pragma once

// A hostile web-service peer on 127.0.0.1, on a thread of its own: it takes
// the request and then either drips an endless answer, one byte at a time, or
// sends a huge one at once.

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

class DrippingPeer
{
public:
    enum class Mode { Drip, Flood };

    explicit DrippingPeer(Mode mode, int dripIntervalMs = 200)
        : mode(mode)
        , dripIntervalMs(dripIntervalMs)
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The port is left at zero, so the kernel picks a free one, and getsockname below reads it
        // back.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        boundPort = ntohs(address.sin_port);
        // The thread starts last, after the listener and the port are set up, because serve() uses
        // both.
        thread = std::thread([this] { serve(); });
    }

    ~DrippingPeer()
    {
        // The serving loops check the stop flag at least every 50 ms, so the join does not wait
        // for a drip to end. The listener is closed only after the join, so serve() never polls a
        // closed descriptor.
        stopping = true;
        thread.join();
        ::close(listener);
    }

    DrippingPeer(const DrippingPeer &) = delete;
    DrippingPeer &operator=(const DrippingPeer &) = delete;

    int port() const { return boundPort; }
    QString endpoint() const
    {
        return QStringLiteral("http://127.0.0.1:%1/jcjklw/services/jcjkService").arg(boundPort);
    }
    int connections() const { return accepted; }
    // Connections the station closed while the answer was still dripping.
    int closedByTheStation() const { return closedByStation; }

private:
    bool readable(int fd, int timeoutMs)
    {
        pollfd p { fd, POLLIN, 0 };
        return ::poll(&p, 1, timeoutMs) > 0;
    }

    void serve()
    {
        // Connections are served one after another, and while answer() runs, further connections
        // wait in the backlog of 8.
        while (!stopping) {
            if (!readable(listener, 50))
                continue;
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            ++accepted;
            answer(client);
            ::close(client);
        }
    }

    void answer(int client)
    {
        char buffer[4096];
        // The request is read once, up to 4096 bytes with a two-second wait. The rest of the
        // request is ignored.
        if (readable(client, 2000))
            (void)::recv(client, buffer, sizeof buffer, 0);
        if (mode == Mode::Flood) {
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n"
                              "Content-Length: 3145728\r\n\r\n";
            // The body is 3 × 1024 × 1024 = 3145728 bytes, matching the Content-Length above.
            QByteArray body(3 * 1024 * 1024, ' ');
            (void)::send(client, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
            qsizetype sent = 0;
            while (!stopping && sent < body.size()) {
                // Non-blocking sends let the loop notice the stop flag. When the socket's buffer
                // is full and nothing arrived from the station, the loop waits 5 ms. When the
                // socket is readable, which includes end of stream, the loop stops.
                const ssize_t n = ::send(client, body.constData() + sent,
                    size_t(body.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    sent += n;
                else if (!readable(client, 0))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                else
                    break;
            }
            return;
        }
        // The header text repeats from its first byte again and again, so no blank line ever
        // arrives and the answer never completes.
        const QByteArray drip = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n";
        for (qsizetype i = 0; !stopping; ++i) {
            // The station closed its end: the call was ended.
            char probe;
            // A peek that returns 0 means the station shut its end. A return of -1, when nothing
            // is pending, lets the drip go on.
            if (::recv(client, &probe, 1, MSG_DONTWAIT | MSG_PEEK) == 0) {
                ++closedByStation;
                return;
            }
            if (::send(client, drip.constData() + (i % drip.size()), 1, MSG_NOSIGNAL) != 1)
                return;
            // The wait is taken in 10 ms steps so that a stop request is seen quickly.
            for (int waited = 0; waited < dripIntervalMs && !stopping; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    Mode mode;
    int dripIntervalMs;
    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stopping { false };
    std::atomic<int> accepted { 0 };
    std::atomic<int> closedByStation { 0 };
    std::thread thread;
};
