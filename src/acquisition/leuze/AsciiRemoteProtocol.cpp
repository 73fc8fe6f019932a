#include "acquisition/leuze/AsciiRemoteProtocol.h"

#include "acquisition/leuze/Connection.h"
#include "acquisition/serial/StationClock.h"
#include "foundation/LoggingCategories.h"

#include <QDeadlineTimer>

#include <cstring>

namespace Leuze::ROD4 {

AsciiRemoteProtocol::AsciiRemoteProtocol()
    : m_buffer(new char[BufferSize])
{ }

AsciiRemoteProtocol::~AsciiRemoteProtocol() = default;

void AsciiRemoteProtocol::setConnection(Leuze::Connection *connection)
{
    m_connection = connection;
}

bool AsciiRemoteProtocol::sendCommand(const QByteArray &command)
{
    if (!m_connection)
        return false;
    QByteArray framed;
    framed.reserve(command.size() + 2);
    framed.append(STX).append(command).append(ETX);
    const int sent = m_connection->write(framed.constData(), int(framed.size()));
    return sent == framed.size();
}

bool AsciiRemoteProtocol::sendMeasure(bool on)
{
    return sendCommand(on ? QByteArrayLiteral("M+") : QByteArrayLiteral("M-"));
}

bool AsciiRemoteProtocol::sendDS(int n)
{
    if (n < 1 || n > 12)
        return false;
    return sendCommand("DS " + QByteArray::number(n));
}

bool AsciiRemoteProtocol::sendCS(int a, int b, int c, int d, int e)
{
    // Compared as unsigned numbers, so a negative value never passes.
    const unsigned ua = unsigned(a), ub = unsigned(b), ud = unsigned(d), ue = unsigned(e);
    if (ua < 1 || ua > 12 || ub > 528 || c <= b || c > 528 || ud > 7 || ue > 11)
        return false;
    return sendCommand(QByteArrayLiteral("CS ") + QByteArray::number(a) + ' '
        + QByteArray::number(b) + ' ' + QByteArray::number(c) + ' ' + QByteArray::number(d) + ' '
        + QByteArray::number(e));
}

bool AsciiRemoteProtocol::sendVersionRequest()
{
    return sendCommand(QByteArrayLiteral("V"));
}

bool AsciiRemoteProtocol::sendFieldLimitMinX(int value)
{
    return sendCommand("PS 1 SET MIN X " + QByteArray::number(value));
}

bool AsciiRemoteProtocol::sendFieldLimitMinY(int value)
{
    return sendCommand("PS 1 SET MIN Y " + QByteArray::number(value));
}

bool AsciiRemoteProtocol::sendFieldLimitMaxX(int value)
{
    return sendCommand("PS 1 SET MAX X " + QByteArray::number(value));
}

bool AsciiRemoteProtocol::sendFieldLimitMaxY(int value)
{
    return sendCommand("PS 1 SET MAX Y " + QByteArray::number(value));
}

bool AsciiRemoteProtocol::sendFieldLimitMaxR(int value)
{
    return sendCommand("PS 1 SET MAX R " + QByteArray::number(value));
}

bool AsciiRemoteProtocol::sendFieldLimitMinR(int value)
{
    return sendCommand("PS 1 SET MIN R " + QByteArray::number(value));
}

int AsciiRemoteProtocol::takeTelegram(char **text, int *length)
{
    char *buffer = m_buffer.get();
    // Drop everything before the first STX, keeping at least one byte.
    if (m_fill >= 2 && buffer[0] != STX) {
        const void *stx = std::memchr(buffer + 1, STX, std::size_t(m_fill - 1));
        dropFront(stx ? int(static_cast<const char *>(stx) - buffer) : m_fill - 1);
    }
    if (m_fill < 2)
        return NoTelegram;
    const void *etx = std::memchr(buffer + 1, ETX, std::size_t(m_fill - 1));
    if (!etx)
        return IncompleteTelegram;
    int end = int(static_cast<const char *>(etx) - buffer);
    // A second STX before the end byte starts a new telegram: what lies before
    // it is the head of a telegram whose end was lost.
    const int restart = lastStxBefore(end);
    if (restart > 0) {
        dropFront(restart);
        end -= restart;
    }
    const int contentLength = end - 1;
    char *copy = new char[std::size_t(contentLength) + 1];
    std::memcpy(copy, buffer + 1, std::size_t(contentLength));
    copy[contentLength] = '\0';
    *text = copy;
    *length = contentLength;
    // The telegram was received when the read that brought its end byte ran.
    for (const auto &read : m_reads) {
        if (read.first > end) {
            m_telegramTime = read.second;
            break;
        }
    }
    dropFront(end + 1);
    return TelegramTaken;
}

int AsciiRemoteProtocol::lastStxBefore(int end) const
{
    const char *buffer = m_buffer.get();
    for (int i = end - 1; i > 0; --i) {
        if (buffer[i] == STX)
            return i;
    }
    return 0;
}

void AsciiRemoteProtocol::dropFront(int count)
{
    if (count <= 0)
        return;
    if (count >= m_fill) {
        m_fill = 0;
        m_reads.clear();
        return;
    }
    std::memmove(m_buffer.get(), m_buffer.get() + count, std::size_t(m_fill - count));
    m_fill -= count;
    for (auto &read : m_reads)
        read.first -= count;
    while (!m_reads.empty() && m_reads.front().first <= 0)
        m_reads.pop_front();
}

// Reads what has arrived into the free part of the buffer: the count read,
// 0 for nothing (or no room), -1 when the read failed.
int AsciiRemoteProtocol::readIntoBuffer()
{
    const int room = BufferSize - m_fill;
    if (room <= 0)
        return 0;
    const int count = m_connection->read(m_buffer.get() + m_fill, room);
    if (count < 0)
        return -1;
    m_fill += count;
    if (count > 0)
        m_reads.emplace_back(m_fill, m_connection->lastArrival().value_or(StationClock::now()));
    return count;
}

bool AsciiRemoteProtocol::receiveTelegram(char **text, int *length)
{
    if (!text || !length || !m_connection)
        return false;
    double readStart = StationClock::now();
    int first = readIntoBuffer();
    if (first < 0)
        return false;
    const QDeadlineTimer deadline(m_receiveTimeoutMs);
    for (;;) {
        const int result = takeTelegram(text, length);
        if (result == TelegramTaken)
            return true;
        // Nothing whole was waiting, and the read found nothing more: caught up.
        if (first == 0 && m_caughtUp)
            m_caughtUp->store(readStart);
        if (result == IncompleteTelegram && m_fill >= BufferSize) {
            // A full buffer without an end byte can never be framed. Keep a
            // telegram that has started after the unframeable bytes, drop the rest.
            const int restart = lastStxBefore(m_fill);
            qCWarning(lcAcquisition) << "ROD4: dropped" << (restart > 0 ? restart : m_fill)
                                     << "bytes without a telegram end";
            dropFront(restart > 0 ? restart : m_fill);
            return false;
        }
        // Wait for more bytes: the rest of the telegram, or its start.
        readStart = StationClock::now();
        int count = readIntoBuffer();
        while (count == 0) {
            if (m_caughtUp)
                m_caughtUp->store(readStart);
            // A closed link sends no more: the telegram can never complete.
            if (!m_connection->isOpen() || deadline.hasExpired())
                return false;
            m_connection->waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
            readStart = StationClock::now();
            count = readIntoBuffer();
        }
        if (count < 0)
            return false;
        first = count;
    }
}

bool AsciiRemoteProtocol::receiveTelegram(QByteArray &telegram)
{
    char *text = nullptr;
    int length = 0;
    if (!receiveTelegram(&text, &length))
        return false;
    telegram = QByteArray(text, length);
    delete[] text;
    return true;
}

} // namespace Leuze::ROD4
