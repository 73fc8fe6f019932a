#pragma once

#include "acquisition/serial/ReopeningPort.h"
#include "acquisition/sign/SerialSignFrame.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class cnComm;

// The LED sign on a serial line. Texts go out as frames (SerialSignFrame)
// through a cnComm port. A message is a sequence of frames with the pauses the
// sign needs between them; the sign plays its messages in order on a thread of
// its own, so the caller never waits for the pauses. Write failures are
// ignored: a sign that does not listen never stops the workflow.
//
// The line is supervised: a line that hangs up is told once (LinkLost), opened
// again every retry period, and the sign is back (LinkRestored) as soon as it
// opens; messages given meanwhile wait (the newest MaxWaiting of them).
class SerialLedSign : public QObject
{
    Q_OBJECT
public:
    using Placement = SerialSignFrame::Placement;

    // Pauses of a message: after each cleared line, and between the two lines.
    static constexpr int ClearPauseMs = 100;
    static constexpr int LinePauseMs = 300;
    // Messages waiting behind the one being shown; beyond this the oldest
    // waiting message is dropped (the sign would replace it at once anyway).
    static constexpr int MaxWaiting = 8;
    // How often an idle sign's line is looked at.
    static constexpr int LineCheckMs = 200;

    SerialLedSign();
    // Plays the messages already queued to the end (unless the line is
    // lost), then closes the port.
    ~SerialLedSign() override;
    SerialLedSign(const SerialLedSign &) = delete;
    SerialLedSign &operator=(const SerialLedSign &) = delete;

    // Opens serial port 1..1024 at the baud rate, 8 data bits, no parity, one
    // stop bit. False (and no sign) when the port cannot be opened.
    bool open(int port, int baud);
    // The line is open now (false while it is lost).
    bool isOpen() const;
    void setSupervisionTimes(int retryMs) { m_link.setTimes(retryMs, retryMs); }
    bool isLinkLost() const { return m_link.isLost(); }

    // The sign's two lines and the result's second line.
    static Placement line1();
    static Placement line2();
    static Placement resultLine2();

    // One text at a placement.
    void sendText(const QString &text, const Placement &placement);
    // Blanks count characters from (x, y): kind 0 with full-width spaces
    // (width 3 x count), kind 1 with spaces (width 4 x count).
    void clearLine(int x, int y, int count, int kind);
    // A message of two lines: both lines cleared (a pause after each), the
    // first line, a pause, the second line at its placement.
    void showMessage(const QString &first, const QString &second, const Placement &secondPlacement);

    // True once every queued frame went out; waits at most timeoutMs.
    bool waitUntilIdle(int timeoutMs);

    // The frame that clears a line, for callers that compose their own sequences.
    static QByteArray clearFrame(int x, int y, int count, int kind);

signals:
    // Emitted on the sign's thread, once per fault; and the line is back.
    void LinkLost(QString reason);
    void LinkRestored();

private:
    struct Step {
        QByteArray frame; // header and body
        int pauseAfterMs = 0;
    };
    using Sequence = std::vector<Step>;

    void enqueue(Sequence sequence);
    void run();
    void writeFrame(const QByteArray &frame);

    std::unique_ptr<cnComm> m_port;
    int m_portNumber = 0;
    QByteArray m_settings;
    std::atomic<bool> m_running { false };
    ReopeningPort m_link { m_running };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Sequence> m_waiting;
    bool m_playing = false;
    bool m_closing = false;
    std::thread m_thread;
};
