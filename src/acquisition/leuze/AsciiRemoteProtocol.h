#pragma once

#include <QByteArray>

#include <atomic>
#include <deque>
#include <memory>
#include <utility>

namespace Leuze {
class Connection;
}

namespace Leuze::ROD4 {

// The scanner's ASCII remote protocol: commands framed by STX and ETX, and the
// incoming byte stream cut into telegrams at the same control bytes.
//
// Every send operation returns true only when the whole command went out in one
// write; a partial send counts as failed and nothing is retried.
//
// receiveTelegram() waits for a complete telegram at most receiveTimeout()
// milliseconds, sleeping on the connection between reads (so an idle scanner
// costs no processor time), and returns false when the link closed or failed,
// when the time is up, or when the buffer filled up without an end byte (the
// unframeable bytes are then dropped).
class AsciiRemoteProtocol
{
public:
    static constexpr char STX = 0x02;
    static constexpr char ETX = 0x03;
    static constexpr int BufferSize = 7424;
    static constexpr int DefaultReceiveTimeoutMs = 1000;

    // takeTelegram() results.
    static constexpr int TelegramTaken = 0;
    static constexpr int NoTelegram = -1;
    static constexpr int IncompleteTelegram = -2;

    AsciiRemoteProtocol();
    virtual ~AsciiRemoteProtocol();
    AsciiRemoteProtocol(const AsciiRemoteProtocol &) = delete;
    AsciiRemoteProtocol &operator=(const AsciiRemoteProtocol &) = delete;

    // Binds the link (not owned; nullptr unbinds).
    virtual void setConnection(Leuze::Connection *connection);
    Leuze::Connection *connection() const { return m_connection; }

    // "M+" / "M-": start or stop the stream of measurement telegrams.
    bool sendMeasure(bool on);
    // "DS n", 1 <= n <= 12.
    bool sendDS(int n);
    // "CS a b c d e", 1 <= a <= 12, 0 <= b < c <= 528, 0 <= d <= 7, 0 <= e <= 11.
    bool sendCS(int a, int b, int c, int d, int e);
    // "V".
    bool sendVersionRequest();
    // "PS 1 SET MIN X n" and its kin.
    bool sendFieldLimitMinX(int value);
    bool sendFieldLimitMinY(int value);
    bool sendFieldLimitMaxX(int value);
    bool sendFieldLimitMaxY(int value);
    bool sendFieldLimitMaxR(int value);
    bool sendFieldLimitMinR(int value);
    // Frames and sends any command text.
    bool sendCommand(const QByteArray &command);

    // The next telegram's content (without STX and ETX). On true, *text is a
    // new NUL-terminated copy that the caller frees with delete[], and *length
    // its length. False when an out-pointer is null, no link is bound, a read
    // failed, the link closed, the buffer is full without an end byte, or no
    // telegram completed within the time-out (a lone buffered byte included).
    bool receiveTelegram(char **text, int *length);
    // The same, into a byte array.
    bool receiveTelegram(QByteArray &telegram);

    // Cuts the next telegram out of the receive buffer without reading: drops
    // bytes before STX (and the head of a telegram whose end was lost, when
    // another STX comes before the ETX), then TelegramTaken (*text as above), NoTelegram (fewer
    // than two bytes left) or IncompleteTelegram (no ETX yet; buffer unchanged).
    int takeTelegram(char **text, int *length);

    // Station-clock time at which the last taken telegram's end byte came off
    // the link (0 before the first).
    double telegramTime() const { return m_telegramTime; }
    // Where the receiver notes how far it has caught up with the link: the
    // station-clock time before its last read that found nothing more while no
    // whole telegram was waiting. Every telegram that arrived before that time
    // has been handed out (and handled, by a thread that handles each before it
    // receives the next).
    void setCaughtUpSink(std::atomic<double> *sink) { m_caughtUp = sink; }
    std::atomic<double> *caughtUpSink() const { return m_caughtUp; }

    void setReceiveTimeout(int msecs) { m_receiveTimeoutMs = msecs; }
    int receiveTimeout() const { return m_receiveTimeoutMs; }

    // Bytes currently held in the receive buffer.
    int fillCount() const { return m_fill; }

private:
    int readIntoBuffer();
    int lastStxBefore(int end) const;
    void dropFront(int count);

    Leuze::Connection *m_connection = nullptr;
    std::unique_ptr<char[]> m_buffer;
    int m_fill = 0;
    // For each read still in the buffer: the end of its bytes and its time.
    std::deque<std::pair<int, double>> m_reads;
    double m_telegramTime = 0.0;
    std::atomic<double> *m_caughtUp = nullptr;
    int m_receiveTimeoutMs = DefaultReceiveTimeoutMs;
};

} // namespace Leuze::ROD4
