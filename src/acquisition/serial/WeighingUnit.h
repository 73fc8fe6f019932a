#pragma once

#include "acquisition/serial/ScaleFrameDecoder.h"
#include "acquisition/serial/cnComm.h"

#include <QObject>
#include <QTimer>

// The weighing scale on its serial line: the port, the poll timer (10 ms) and
// the frame decoder. The owner connects the timer to its poll slot, which
// calls poll(); the unit itself never starts polling.
class WeighingUnit : public QObject
{
    Q_OBJECT
public:
    static constexpr int PollMs = 10;
    // Bytes taken from the line at each poll.
    static constexpr int ReadSize = 11;

    explicit WeighingUnit(QObject *parent = nullptr);

    // Opens (or reopens) port N ("COM<N>", 1..1024) at the baud rate, 8 data
    // bits, no parity, one stop bit. False leaves the port closed: polls then
    // read nothing.
    bool open(int port, int baud);
    bool isOpen() const { return m_port.isOpen(); }
    void close() { m_port.close(); }

    QTimer &timer() { return m_timer; }

    // One poll: reads what the line holds (at most ReadSize bytes) and
    // decodes it; true when a new weight was read, it is then currentWeight().
    bool poll();
    int currentWeight() const { return m_weight; }
    const ScaleFrameDecoder &decoder() const { return m_decoder; }

private:
    cnComm m_port { true, cnComm::Overlapped };
    QTimer m_timer;
    ScaleFrameDecoder m_decoder;
    int m_weight = 0;
};
