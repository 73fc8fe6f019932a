#pragma once

#include "acquisition/serial/cnComm.h"
#include "foundation/AxleBlock.h"

#include <QObject>
#include <QTimer>

#include <vector>

class DistanceSource;

// The axle-distance sensor on its serial line. While a vehicle passes, the
// sensor sends one code character per wheel event ('A', 'B' or 'C'); each
// becomes an event with the front distance at the time it was read. The owner connects
// the poll timer (created with 10 ms, started with 20 ms) to its poll slot,
// which calls poll().
class AxleSensor : public QObject
{
    Q_OBJECT
public:
    static constexpr int CreatedMs = 10;
    static constexpr int PollMs = 20;
    static constexpr int FlushSize = 512;
    // Bytes taken from the line at each poll.
    static constexpr int ReadSize = 511;

    explicit AxleSensor(const DistanceSource *distance, QObject *parent = nullptr);

    // Opens (or reopens) port N at the baud rate, 8 data bits, no parity, one
    // stop bit. False leaves the port closed: polls then read nothing.
    bool open(int port, int baud);
    bool isOpen() const { return m_port.isOpen(); }

    QTimer &timer() { return m_timer; }

    // Discards what the line holds and starts the poll timer at 20 ms.
    void startPolling();
    void stopPolling() { m_timer.stop(); }
    bool isPolling() const { return m_timer.isActive(); }

    // One poll: every code character read is appended to events with the
    // current front distance; other bytes are ignored. Returns the number of
    // events added.
    int poll(std::vector<AxleEvent> &events);

    // The codes among received bytes, in order.
    static QByteArray eventCodes(const char *data, int length);

private:
    const DistanceSource *m_distance;
    cnComm m_port { true, cnComm::Overlapped };
    QTimer m_timer;
};
