#include "acquisition/LinkWatch.h"

#include <algorithm>

void LinkWatch::setTimes(int silenceMs, int retryMs)
{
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
    m_lastFrame = Clock::now();
}

bool LinkWatch::frameArrived()
{
    m_lastFrame = Clock::now();
    const bool back = m_state != State::Streaming;
    m_state = State::Streaming;
    if (back)
        m_retries = 0;
    return back;
}

bool LinkWatch::isSilent() const
{
    if (m_state == State::Lost)
        return false;
    return Clock::now() - m_lastFrame >= std::chrono::milliseconds(m_silenceMs);
}

bool LinkWatch::linkDown()
{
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
