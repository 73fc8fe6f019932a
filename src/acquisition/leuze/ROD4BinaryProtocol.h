#pragma once

#include "acquisition/leuze/BinaryTelegram.h"

#include <memory>

namespace Leuze {
class Connection;
}

namespace Leuze::ROD4 {

// Decoder of the scanner's binary telegrams: 00 00 T, status bytes, body,
// checksum, 00 00 00. In measurement data a byte FF that follows two 00 bytes
// is stuffing and is removed; the checksum is the XOR of the type, status and
// body bytes (stuffing included), 0 counting as FF.
class ROD4BinaryProtocol
{
public:
    static constexpr int BufferSize = 1620;
    // receiveBinaryTelegram() gives up after this many consecutive tries that
    // leave the buffer empty, and in any case after receiveTimeout().
    static constexpr int MaxEmptyTries = 1000;
    static constexpr int DefaultReceiveTimeoutMs = 1000;

    // decodeTelegram() results other than a telegram type.
    static constexpr int DecodeError = -1;
    static constexpr int Incomplete = -2;

    ROD4BinaryProtocol();
    virtual ~ROD4BinaryProtocol();
    ROD4BinaryProtocol(const ROD4BinaryProtocol &) = delete;
    ROD4BinaryProtocol &operator=(const ROD4BinaryProtocol &) = delete;

    virtual void setConnection(Leuze::Connection *connection);
    Leuze::Connection *connection() const { return m_connection; }

    // "SB+" / "SB-" framed by STX and ETX; true when the whole command went out.
    bool sendBinaryMeasure(bool on);

    // The next telegram of a known type, or nullptr (no link, read failure,
    // decode error, nothing complete in time).
    std::unique_ptr<BinaryTelegram> receiveBinaryTelegram();

    // Decodes the first telegram in the receive buffer: its type on success
    // (the telegram is removed), DecodeError (the buffer was emptied) or
    // Incomplete (more bytes needed).
    int decodeTelegram(BinaryTelegram &telegram);

    void setReceiveTimeout(int msecs) { m_receiveTimeoutMs = msecs; }
    int receiveTimeout() const { return m_receiveTimeoutMs; }
    int fillCount() const { return m_fill; }

private:
    int readIntoBuffer();
    void dropFront(int count);

    Leuze::Connection *m_connection = nullptr;
    std::unique_ptr<unsigned char[]> m_buffer;
    int m_fill = 0;
    unsigned char m_checksum = 0;
    int m_receiveTimeoutMs = DefaultReceiveTimeoutMs;
};

} // namespace Leuze::ROD4
