#pragma once

#include "acquisition/leuze/Connection.h"

#include <QString>

#include <cstdint>

struct msghdr;

namespace Leuze {

// Non-blocking TCP client link to a scanner (IPv4).
//
// open() connects with a bounded wait (1 s + 10 ms). Set-up failures are
// reported through LinkNotifier with the caption "TcpSocket"; a host that does
// not answer or refuses the connection only leaves the link closed.
// read() and write() never block: 0 means "nothing now". A peer that closed
// the connection, or a failed transfer, closes the link (isOpen() turns false).
// The system stamps every received segment with its arrival: lastArrival()
// gives the stamp of the newest segment the last read took, so that a frame
// keeps the time it arrived when its thread reads it late. Segments that
// queued up while nobody read (a thread held up for longer than a frame
// period) share the newest one's stamp.
class TcpSocket : public Connection
{
public:
    // Upper bound of the connect wait, in microseconds (1 s + 10 000 us).
    static constexpr int ConnectWaitMicroseconds = 1'010'000;

    TcpSocket();
    ~TcpSocket() override;
    TcpSocket(const TcpSocket &) = delete;
    TcpSocket &operator=(const TcpSocket &) = delete;

    // Dotted-quad text such as "192.168.60.3"; text that is not one gives an
    // address no connect can reach (INADDR_NONE).
    void setAddress(const char *dottedText);
    void setAddress(const QString &dottedText);
    void setPort(int port);
    QString address() const;
    int port() const;

    int open() override;
    bool isOpen() const override;
    void close() override;
    int write(const char *data, int length) override;
    int read(char *buffer, int capacity) override;
    bool waitForReadyRead(int msecs) override;
    std::optional<double> lastArrival() const override { return m_lastArrival; }

    // Number of TcpSocket objects alive in the process.
    static int instanceCount();

private:
    void stampArrival(msghdr *message);

    int m_socket = -1;
    bool m_stamped = false; // the system stamps arrivals
    std::optional<double> m_lastArrival;
    std::optional<double> m_clockOffset; // wall clock minus station clock, s
    std::uint32_t m_address = 0xFFFFFFFFu; // network byte order
    std::uint16_t m_port = 0; // network byte order
};

} // namespace Leuze
