/*
 * Carries one received byte chunk as a Qt event; takeBytes moves it out, leaving the event empty.
 */
#include "acquisition/pacpus/SickFrameEvent.h"

#include <utility>

namespace pacpus {

SickFrameEvent::SickFrameEvent(QByteArray bytes)
    : QEvent(EventType)
    , m_bytes(std::move(bytes))
{ }

QByteArray SickFrameEvent::takeBytes()
{
    return std::exchange(m_bytes, QByteArray());
}

} // namespace pacpus
