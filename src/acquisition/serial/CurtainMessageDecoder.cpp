/*
 * Implements the decoder described with its class: feed keeps the buffer from the last delimiter
 * and decodes complete 34-byte messages.
 */
#include "acquisition/serial/CurtainMessageDecoder.h"

#include <algorithm>

CurtainMessageDecoder::CurtainMessageDecoder(int beamBytes)
    : m_beamBytes(std::clamp(beamBytes, 0, MaxBeamBytes))
{ }

void CurtainMessageDecoder::clear()
{
    m_buffer.clear();
    m_pattern.clear();
}

QByteArray CurtainMessageDecoder::beamPattern(const char *bytes, int count)
{
    QByteArray text;
    text.reserve(count * 8);
    for (int i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // Example: the byte 0xA0 gives 10100000.
        for (int bit = 7; bit >= 0; --bit)
            text += (byte >> bit) & 1 ? '1' : '0';
    }
    return text;
}

bool CurtainMessageDecoder::decodeAt(int delimiter)
{
    m_pattern = beamPattern(m_buffer.constData() + delimiter + BeamOffset, m_beamBytes);
    return true;
}

bool CurtainMessageDecoder::feed(const char *data, int length)
{
    if (data && length > 0)
        m_buffer.append(data, length);
    const qsizetype p = m_buffer.lastIndexOf(Delimiter);
    if (p < 0) {
        // No message start at all: these bytes can never be decoded.
        m_buffer.clear();
        return false;
    }
    if (p > 0) {
        const qsizetype q = m_buffer.lastIndexOf(Delimiter, p - 1);
        // Example: delimiters at 0 and 34 decode the message at 0 and leave the buffer starting at
        // 34; delimiters 20 apart decode nothing but still drop everything before the last one.
        const bool decoded = q >= 0 && p - q == MessageSize && decodeAt(int(q));
        // Out of step or decoded: keep the last, still open message.
        m_buffer.remove(0, p);
        return decoded;
    }
    // A buffer starting with its only delimiter is decoded when exactly 34 bytes long; a longer
    // one cannot line up and is cleared.
    if (m_buffer.size() == MessageSize) {
        decodeAt(0);
        m_buffer.clear();
        return true;
    }
    if (m_buffer.size() > MessageSize)
        m_buffer.clear();
    return false;
}
