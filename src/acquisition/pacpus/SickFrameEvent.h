#pragma once

#include <QByteArray>
#include <QEvent>

namespace pacpus {

// One chunk of bytes received from the scanner, posted from the socket to the
// sensor so that the chunks reach it in order on its own thread.
class SickFrameEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(1522);

    explicit SickFrameEvent(QByteArray bytes);

    qsizetype size() const { return m_bytes.size(); }
    const QByteArray &bytes() const { return m_bytes; }
    // Hands the buffer over, leaving the event empty.
    QByteArray takeBytes();

private:
    QByteArray m_bytes;
};

} // namespace pacpus
