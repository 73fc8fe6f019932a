#pragma once

#include <chrono>

// Watches the link of a streaming device from its acquisition thread. A device
// is lost when its link closes, or when no frame arrives for the silence limit
// while it should stream. A lost device is tried again every retry period; it
// is back with its first frame after a successful retry.
//
// The silence is what the watch has seen: the time between two looks counts
// for at most a quarter of the limit. A thread that gets round to looking late
// (it was held up, or the whole machine stalled and the device's bytes are
// still on their way) thus never calls a device silent for a stretch it did
// not watch; a device that stays silent while the watch looks is lost after
// the limit as ever. Its thread looks well within a quarter of the limit.
//
// Only one thread uses a watch: the acquisition thread of its device.
class LinkWatch
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int DefaultSilenceMs = 1000;
    static constexpr int DefaultRetryMs = 2000;

    enum class State {
        Streaming, // frames are expected and arrive
        Lost, // the link is down and waits for the next retry
        Rejoining, // the link is up again and waits for its first frame
    };

    void setTimes(int silenceMs, int retryMs);
    int silenceLimit() const { return m_silenceMs; }
    int retryPeriod() const { return m_retryMs; }

    State state() const { return m_state; }
    bool isLost() const { return m_state == State::Lost; }

    // A new acquisition run: streaming, no fault.
    void reset();
    // The stream has been (re)started: frames are due from now on.
    void expectStream();
    // A frame arrived. True when it ends a fault (the device is back).
    bool frameArrived();
    // Looks at the link: true when frames are due and none came while the
    // watch looked for the silence limit. A device that has just been
    // (re)started gets the longer of the silence limit and the retry period
    // for its first frame: some take a moment to stream.
    bool isSilent() { return isSilentAt(Clock::now()); }
    bool isSilentAt(Clock::time_point now);
    // The link went down. True when this starts a new fault; false while the
    // device is being tried again (a failed retry is no new fault).
    bool linkDown();
    // A retry is starting now; the next one is due one retry period later.
    void retrying();
    // When the next retry is due.
    Clock::time_point nextRetry() const { return m_nextRetry; }
    // Retries since the fault began.
    int retries() const { return m_retries; }

private:
    int m_silenceMs = DefaultSilenceMs;
    int m_retryMs = DefaultRetryMs;
    State m_state = State::Streaming;
    // The silence seen since the last frame (or the stream's start), and when
    // the watch last looked.
    Clock::duration m_silence {};
    Clock::time_point m_lastLook = Clock::now();
    bool m_firstFrameDue = true;
    Clock::time_point m_nextRetry = Clock::now();
    int m_retries = 0;
};
