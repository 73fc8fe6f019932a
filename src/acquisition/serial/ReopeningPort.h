#pragma once

#include "acquisition/LinkWatch.h"

#include <QString>

#include <atomic>
#include <functional>

class cnComm;

// The serial line of a reader thread, watched and brought back by itself. The
// line is lost when it hangs up (the device or its adapter is gone) or, for a
// device that streams, when nothing arrives for the silence limit; the loss is
// told once. A line that hung up is closed and opened again every retry period
// with the device's own start-up; a silent one stays open. The first bytes
// after a loss tell the device back; a device that may be quiet is back as
// soon as its line opens again.
//
// Used by the reader thread of its device; isLost() may be read from anywhere.
class ReopeningPort
{
public:
    enum class Silence {
        Ignored, // a device that may be quiet for as long as it likes
        Lost, // a device that streams from the start
        LostAfterFirstBytes, // a device that streams once it has started to
    };

    struct Steps {
        // Opens the line again and sends the device's start-up; true when open.
        std::function<bool()> reopen;
        // Once per fault, with the reason in a few words.
        std::function<void(const QString &reason)> lost;
        // The device sends again.
        std::function<void()> restored;
    };

    explicit ReopeningPort(const std::atomic<bool> &running);

    void setSteps(Steps steps) { m_steps = std::move(steps); }
    void setTimes(int silenceMs, int retryMs) { m_watch.setTimes(silenceMs, retryMs); }
    void setSilence(Silence silence) { m_silence = silence; }
    bool isLost() const { return m_lost.load(); }
    // Forgets a fault (a new start of the device).
    void reset();

    // A run of the reader thread on this line begins; a fault not yet over
    // stays (a line that is not open is opened again when its retry is due).
    void begin(cnComm *comm);
    // Before each read: true when the line may be read now; false while it is
    // being brought back (the call has waited a little).
    bool check();
    // A read brought bytes.
    void bytesArrived();

private:
    void down(const QString &reason);
    bool reopenWhenDue();
    bool pause(int milliseconds) const;

    const std::atomic<bool> &m_running;
    Steps m_steps;
    LinkWatch m_watch;
    Silence m_silence = Silence::Ignored;
    cnComm *m_comm = nullptr;
    bool m_needsReopen = false;
    bool m_seenBytes = false;
    std::atomic<bool> m_lost { false };
};
