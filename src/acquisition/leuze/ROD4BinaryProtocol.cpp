/*
 * Cuts binary scanner telegrams out of a byte stream and decodes them. receiveBinaryTelegram
 * alternates between decodeTelegram on the receive buffer and readIntoBuffer from the bound link,
 * sleeping briefly when nothing arrives. It stops at a telegram, an error, the time-out or the
 * empty-try limit. decodeTelegram resynchronises on a start, bounds the telegram by its end
 * triple, parses status and body by type and checks the XOR checksum built in m_checksum. It then
 * removes the telegram, so the buffer front always holds undecoded bytes.
 */
#include "acquisition/leuze/ROD4BinaryProtocol.h"

#include "acquisition/leuze/Connection.h"
#include "foundation/LoggingCategories.h"

#include <QDeadlineTimer>

#include <cstring>

namespace Leuze::ROD4 {

namespace {

constexpr unsigned char STX = 0x02;
constexpr unsigned char ETX = 0x03;

// A start is two zero bytes followed by a type byte that is neither 00 nor FF; whether the type is
// known is checked later.
bool isTelegramStart(const unsigned char *p)
{
    return p[0] == 0 && p[1] == 0 && p[2] != 0x00 && p[2] != 0xFF;
}

bool isKnownType(int type)
{
    return type == 0x14 || type == 0x23 || type == 0x53 || type == 0x54;
}

quint16 bigEndian(const unsigned char *p)
{
    return quint16((p[0] << 8) | p[1]);
}

} // namespace

ROD4BinaryProtocol::ROD4BinaryProtocol()
    : m_buffer(new unsigned char[BufferSize])
{ }

ROD4BinaryProtocol::~ROD4BinaryProtocol() = default;

void ROD4BinaryProtocol::setConnection(Leuze::Connection *connection)
{
    m_connection = connection;
}

bool ROD4BinaryProtocol::sendBinaryMeasure(bool on)
{
    if (!m_connection)
        return false;
    const char command[] = { char(STX), 'S', 'B', on ? '+' : '-', char(ETX) };
    return m_connection->write(command, int(sizeof command)) == int(sizeof command);
}

// Slides the remaining bytes to the front, so decoding always begins at index 0; a count at or
// beyond the fill empties the buffer.
void ROD4BinaryProtocol::dropFront(int count)
{
    if (count >= m_fill) {
        m_fill = 0;
        return;
    }
    std::memmove(m_buffer.get(), m_buffer.get() + count, std::size_t(m_fill - count));
    m_fill -= count;
}

int ROD4BinaryProtocol::decodeTelegram(BinaryTelegram &telegram)
{
    if (m_fill == 0)
        return Incomplete;
    const unsigned char *buffer = m_buffer.get();

    // Resynchronise on 00 00 T.
    int start = 0;
    // When no start is found, the scan stops two bytes short of the fill, so only those last two
    // bytes stay for the checks below.
    while (start + 2 < m_fill && !isTelegramStart(buffer + start))
        ++start;
    dropFront(start);
    const auto fail = [this] {
        m_fill = 0;
        return DecodeError;
    };
    if (m_fill <= 3)
        return fail();

    // The first end triple 00 00 00 bounds the telegram.
    int end = -1;
    // The type byte at index 2 is nonzero, so no end triple can begin before index 3.
    for (int i = 1; i + 2 < m_fill; ++i) {
        if (buffer[i] == 0 && buffer[i + 1] == 0 && buffer[i + 2] == 0) {
            end = i;
            break;
        }
    }
    // Without an end triple the telegram may still be arriving, unless the buffer is already full
    // and can never hold its end.
    if (end < 0)
        return m_fill >= BufferSize ? fail() : Incomplete;

    BinaryTelegram decoded;
    decoded.type = buffer[2];
    if (!isKnownType(decoded.type))
        return fail();
    m_checksum = decoded.type;

    // Status bytes: one, plus one more when its low bits say 2 or 3, plus a third for 3.
    int at = 3;
    if (at >= end || buffer[at] == 0)
        return fail();
    decoded.status[0] = buffer[at];
    // Low two bits 0 or 1 give one status byte, 2 give two and 3 give three; for example 0x06 has
    // low bits 2, so two bytes are read.
    decoded.statusCount
        = 1 + ((decoded.status[0] & 3) >= 2 ? 1 : 0) + ((decoded.status[0] & 3) == 3 ? 1 : 0);
    // The loop starts again at the first byte, so every status byte enters the checksum, and a
    // zero status byte is refused.
    for (int i = 0; i < decoded.statusCount; ++i) {
        if (at + i >= end || buffer[at + i] == 0)
            return fail();
        decoded.status[i] = buffer[at + i];
        m_checksum ^= buffer[at + i];
    }
    const int body = at + decoded.statusCount;

    // Where the checksum sits and where the telegram (with its end bytes) ends.
    int checksumAt = 0;
    // These types have fixed lengths: the checksum follows the status at once for 0x14 and after
    // six body bytes for 0x53 and 0x54.
    if (decoded.type == 0x14 || decoded.type == 0x53 || decoded.type == 0x54) {
        checksumAt = decoded.type == 0x14 ? body : body + 6;
        // The checksum byte and its three-byte end triple must all be buffered.
        if (checksumAt + 4 > m_fill)
            return Incomplete;
        if (buffer[checksumAt + 1] != 0 || buffer[checksumAt + 2] != 0
            || buffer[checksumAt + 3] != 0)
            return fail();
        if (decoded.type != 0x14) {
            for (int i = 0; i < 6; ++i)
                m_checksum ^= buffer[body + i];
            decoded.valueCount = 1;
            // Only body bytes 0-1 and 4-5 become values; bytes 2-3 enter the checksum but are not
            // kept.
            decoded.values = { bigEndian(buffer + body), bigEndian(buffer + body + 4) };
        }
    } else {
        // Measurement: scan number bytes with FE separators, data byte, window, data.
        checksumAt = end - 1;
        const int dataStart = body + 13;
        if (dataStart > checksumAt)
            return fail();
        const unsigned char *b = buffer + body;
        // Bytes 0, 2, 4 and 6 hold the scan number, most significant first, each followed by FE;
        // for example 00 FE 00 FE 01 FE 02 FE gives 0x0102 = 258.
        if (b[1] != 0xFE || b[3] != 0xFE || b[5] != 0xFE || b[7] != 0xFE || b[8] == 0)
            return fail();
        decoded.scanNumber
            = (quint32(b[0]) << 24) | (quint32(b[2]) << 16) | (quint32(b[4]) << 8) | quint32(b[6]);
        decoded.dataByte = b[8];
        decoded.startIndex = bigEndian(b + 9);
        decoded.stopIndex = bigEndian(b + 11);
        if (decoded.startIndex == 0 || decoded.startIndex > decoded.stopIndex
            || decoded.stopIndex >= 530)
            return fail();
        // The FE separators stay out of the checksum.
        for (int i : { 0, 2, 4, 6, 8, 9, 10, 11, 12 })
            m_checksum ^= b[i];
        for (int i = dataStart; i < checksumAt; ++i)
            m_checksum ^= buffer[i];
    }

    const unsigned char expected = m_checksum == 0 ? 0xFF : m_checksum;
    decoded.checksum = buffer[checksumAt];
    if (decoded.checksum != expected) {
        qCDebug(lcAcquisition) << "ROD4 binary telegram" << Qt::hex << decoded.type
                               << "checksum mismatch";
        // A measurement with a wrong checksum empties the whole buffer as a decode error.
        if (decoded.type == 0x23)
            return fail();
        // Drop just this telegram so that the ones behind it still come through.
        dropFront(checksumAt + 4);
        // Incomplete keeps receiveBinaryTelegram looping, and its next pass decodes again before
        // reading.
        return Incomplete;
    }

    if (decoded.type == 0x23) {
        std::vector<unsigned char> data;
        data.reserve(std::size_t(checksumAt - (body + 13)));
        for (int i = body + 13; i < checksumAt; ++i) {
            // The test reads the raw buffer and needs both preceding bytes inside the data, so an
            // FF in the first two data positions is kept.
            const bool stuffing = buffer[i] == 0xFF && i - 2 >= body + 13 && buffer[i - 1] == 0
                && buffer[i - 2] == 0;
            if (!stuffing)
                data.push_back(buffer[i]);
        }
        if (data.size() % 2 != 0)
            return fail();
        decoded.values.reserve(data.size() / 2);
        for (std::size_t i = 0; i < data.size(); i += 2)
            decoded.values.push_back(quint16(bigEndian(data.data() + i) & ~1u));
        decoded.valueCount = qint16(decoded.values.size());
    }

    dropFront(checksumAt + 4);
    telegram = std::move(decoded);
    return telegram.type;
}

int ROD4BinaryProtocol::readIntoBuffer()
{
    const int room = BufferSize - m_fill;
    if (room <= 0)
        return 0;
    const int count = m_connection->read(reinterpret_cast<char *>(m_buffer.get()) + m_fill, room);
    if (count > 0)
        m_fill += count;
    return count;
}

std::unique_ptr<BinaryTelegram> ROD4BinaryProtocol::receiveBinaryTelegram()
{
    if (!m_connection)
        return nullptr;
    const QDeadlineTimer deadline(m_receiveTimeoutMs);
    // Counts consecutive passes that leave the buffer empty; any buffered byte resets it to zero.
    int emptyTries = 0;
    for (;;) {
        auto telegram = std::make_unique<BinaryTelegram>();
        const int result = decodeTelegram(*telegram);
        if (result >= 0)
            return isKnownType(result) ? std::move(telegram) : nullptr;
        // A decode error ends the receive; only Incomplete leads to another read.
        if (result != Incomplete)
            return nullptr;
        emptyTries = m_fill == 0 ? emptyTries + 1 : 0;
        if (emptyTries >= MaxEmptyTries)
            return nullptr;
        int count = readIntoBuffer();
        if (count < 0)
            return nullptr;
        if (count == 0) {
            // Nothing arrived: give up when the link is closed or the time-out has passed, or else
            // sleep up to a millisecond before reading again.
            if (!m_connection->isOpen() || deadline.hasExpired())
                return nullptr;
            m_connection->waitForReadyRead(1);
        }
    }
}

} // namespace Leuze::ROD4
