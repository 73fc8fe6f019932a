#pragma once

#include <QByteArray>

// Cuts light-curtain messages out of the received byte stream. A message is
// 34 bytes: the delimiter 0x20, two bytes, the beam bytes, then filler up to
// the next message's delimiter. Beam byte k gives eight characters of the beam
// pattern, most significant bit first ('1' free, '0' blocked).
//
// The stream is decoded at its last two delimiters: when they are 34 bytes
// apart, the message between them is decoded and the buffer is cut to the last
// delimiter. A buffer that begins with a delimiter and holds exactly one
// message is decoded the same way. Anything out of step is dropped up to the
// last delimiter, so the buffer never grows beyond a message and a read.
class CurtainMessageDecoder
{
public:
    static constexpr char Delimiter = 0x20;
    static constexpr int MessageSize = 34;
    // Offset of the first beam byte from the message's delimiter.
    static constexpr int BeamOffset = 3;
    static constexpr int MaxBeamBytes = MessageSize - BeamOffset;

    explicit CurtainMessageDecoder(int beamBytes = 12);

    int beamBytes() const { return m_beamBytes; }
    // Appends received bytes and decodes; true when a message was decoded, its
    // pattern is then in pattern().
    bool feed(const char *data, int length);
    const QByteArray &pattern() const { return m_pattern; }
    const QByteArray &buffer() const { return m_buffer; }
    void clear();

    // Eight '1'/'0' characters per byte, most significant bit first.
    static QByteArray beamPattern(const char *bytes, int count);

private:
    bool decodeAt(int delimiter);

    int m_beamBytes;
    QByteArray m_buffer;
    QByteArray m_pattern;
};
