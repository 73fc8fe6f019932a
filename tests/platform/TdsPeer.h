#pragma once

// A result-database server on 127.0.0.1 that speaks just enough of the TDS
// protocol for the FreeTDS ODBC driver: it answers the pre-login and the
// login, and every request with an empty result. A hostile one instead drips
// its answer, one byte at a time (a packet that never completes), either to
// the pre-login or to the first statement on table CarOutside. Each
// connection is served on a thread of its own; the peer counts the
// connections it accepted, those still open, and those the station closed
// while the answer was still dripping.

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

class TdsPeer
{
public:
    enum class Mode { Answer, DripPreLogin, DripStatement };

    explicit TdsPeer(Mode mode, int dripIntervalMs = 200)
        : mode(mode)
        , dripIntervalMs(dripIntervalMs)
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        boundPort = ntohs(address.sin_port);
        acceptor = std::thread([this] { serve(); });
    }

    ~TdsPeer()
    {
        stopping = true;
        acceptor.join();
        std::lock_guard lock(mutex);
        for (std::thread &t : clients)
            t.join();
        ::close(listener);
    }

    TdsPeer(const TdsPeer &) = delete;
    TdsPeer &operator=(const TdsPeer &) = delete;

    int port() const { return boundPort; }
    int connections() const { return accepted; }
    int openConnections() const { return open; }
    // Connections the station closed while the answer was still dripping.
    int closedByTheStation() const { return closedByStation; }
    // Statements on table CarOutside received.
    int statements() const { return carOutsideStatements; }

private:
    bool readable(int fd, int timeoutMs)
    {
        pollfd p { fd, POLLIN, 0 };
        return ::poll(&p, 1, timeoutMs) > 0;
    }

    // Reads exactly size bytes; false when the station closed or the peer stops.
    bool readAll(int fd, char *data, size_t size)
    {
        while (size > 0) {
            if (stopping)
                return false;
            if (!readable(fd, 50))
                continue;
            const ssize_t n = ::recv(fd, data, size, 0);
            if (n <= 0)
                return false;
            data += n;
            size -= size_t(n);
        }
        return true;
    }

    // One message (its packets joined); false when the connection ended.
    bool readMessage(int fd, QByteArray &message)
    {
        message.clear();
        for (;;) {
            unsigned char header[8];
            if (!readAll(fd, reinterpret_cast<char *>(header), sizeof header))
                return false;
            const size_t length = (size_t(header[2]) << 8) | header[3];
            if (length < 8)
                return false;
            QByteArray body(qsizetype(length - 8), '\0');
            if (!readAll(fd, body.data(), size_t(body.size())))
                return false;
            message += body;
            if (header[1] & 0x01) // the last packet of the message
                return true;
        }
    }

    static QByteArray packet(const QByteArray &payload)
    {
        QByteArray p;
        const int length = int(payload.size()) + 8;
        p += char(0x04); // a server's answer
        p += char(0x01); // the last packet
        p += char(length >> 8);
        p += char(length & 0xff);
        p += QByteArray("\x00\x00\x01\x00", 4);
        return p + payload;
    }

    static QByteArray doneToken()
    {
        return QByteArray("\xfd", 1) + QByteArray(12, '\0'); // DONE, status 0, no rows
    }

    static QByteArray preLoginAnswer()
    {
        // VERSION 11.0 and ENCRYPTION "not supported", then the data.
        const QByteArray options("\x00\x00\x0b\x00\x06"
                                 "\x01\x00\x11\x00\x01"
                                 "\xff",
            11);
        const QByteArray data("\x0b\x00\x00\x00\x00\x00"
                              "\x02",
            7);
        return packet(options + data);
    }

    static QByteArray loginAnswer()
    {
        const QByteArray name = QByteArray("F\0a\0k\0e\0", 8);
        QByteArray ack;
        ack += char(0x01); // SQL interface
        ack += QByteArray("\x73\x0b\x00\x03", 4); // TDS 7.3
        ack += char(4) + name;
        ack += QByteArray("\x0b\x00\x00\x00", 4);
        QByteArray token;
        token += char(0xad); // LOGINACK
        token += char(ack.size() & 0xff);
        token += char(ack.size() >> 8);
        return packet(token + ack + doneToken());
    }

    void serve()
    {
        while (!stopping) {
            if (!readable(listener, 50))
                continue;
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            ++accepted;
            ++open;
            std::lock_guard lock(mutex);
            clients.emplace_back([this, client] {
                answer(client);
                ::close(client);
                --open;
            });
        }
    }

    bool send(int fd, const QByteArray &bytes)
    {
        return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }

    void answer(int client)
    {
        QByteArray message;
        if (!readMessage(client, message))
            return;
        if (mode == Mode::DripPreLogin)
            return drip(client);
        if (!send(client, preLoginAnswer()) || !readMessage(client, message)
            || !send(client, loginAnswer()))
            return;
        const QByteArray table = QString::fromLatin1("CarOutside").toUtf8();
        QByteArray wide;
        for (char c : table)
            wide += c + QByteArray(1, '\0');
        while (readMessage(client, message)) {
            if (message.contains(wide)) {
                ++carOutsideStatements;
                if (mode == Mode::DripStatement)
                    return drip(client);
            }
            if (!send(client, packet(doneToken())))
                return;
        }
    }

    // The header of a long answer and then one byte now and then; ends when
    // the station closes the connection.
    void drip(int client)
    {
        const QByteArray header("\x04\x00\x10\x00\x00\x00\x01\x00", 8);
        for (qsizetype i = 0; !stopping; ++i) {
            char probe;
            const ssize_t n = ::recv(client, &probe, 1, MSG_DONTWAIT);
            if (n == 0) {
                ++closedByStation;
                return;
            }
            const char byte = i < header.size() ? header[i] : '\0';
            if (::send(client, &byte, 1, MSG_NOSIGNAL) != 1) {
                ++closedByStation;
                return;
            }
            for (int waited = 0; waited < dripIntervalMs && !stopping; waited += 10) {
                if (readable(client, 10))
                    break;
            }
        }
    }

    Mode mode;
    int dripIntervalMs;
    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stopping { false };
    std::atomic<int> accepted { 0 };
    std::atomic<int> open { 0 };
    std::atomic<int> closedByStation { 0 };
    std::atomic<int> carOutsideStatements { 0 };
    std::mutex mutex;
    std::list<std::thread> clients;
    std::thread acceptor;
};
