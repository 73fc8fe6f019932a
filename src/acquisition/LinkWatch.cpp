/*
 * Tracks one device's link with a steady clock: isSilentAt adds up the silence it watched,
 * frameArrived clears it, and linkDown and retrying move the state between Lost and Rejoining
 * until a frame ends the fault.
 */
#include "acquisition/LinkWatch.h"

#include <algorithm>

void LinkWatch::setTimes(int silenceMs, int retryMs)
{
    // A floor of 1 ms keeps every limit above zero, so silence is never reported before any time
    // has been watched.
    m_silenceMs = std::max(1, silenceMs);
    m_retryMs = std::max(1, retryMs);
}

void LinkWatch::reset()
{
    m_state = State::Streaming;
    m_retries = 0;
    expectStream();
}

void LinkWatch::expectStream()
{
    m_silence = {};
    m_lastLook = Clock::now();
    m_firstFrameDue = true;
}

bool LinkWatch::frameArrived()
{
    m_silence = {};
    m_lastLook = Clock::now();
    m_firstFrameDue = false;
    const bool back = m_state != State::Streaming;
    m_state = State::Streaming;
    if (back)
        m_retries = 0;
    return back;
}

bool LinkWatch::isSilentAt(Clock::time_point now)
{
    // A lost link is waiting for its retry, so it is never counted silent; a Rejoining one is, and
    // can go down again.
    if (m_state == State::Lost)
        return false;
    const Clock::duration limit = std::chrono::milliseconds(
        m_firstFrameDue ? std::max(m_silenceMs, m_retryMs) : m_silenceMs);
    if (now > m_lastLook) {
        m_silence += std::min(now - m_lastLook, limit / 4);
        m_lastLook = now;
    }
    return m_silence >= limit;
}

bool LinkWatch::linkDown()
{
    // A linkDown while Rejoining keeps the retry count and the due time that retrying set.
    const bool newFault = m_state == State::Streaming;
    if (newFault) {
        m_nextRetry = Clock::now() + std::chrono::milliseconds(m_retryMs);
        m_retries = 0;
    }
    m_state = State::Lost;
    return newFault;
}

void LinkWatch::retrying()
{
    ++m_retries;
    m_nextRetry = Clock::now() + std::chrono::milliseconds(m_retryMs);
    m_state = State::Rejoining;
}
