/*
 * Reassembles LED sign frames from serial bytes that may arrive split or mixed with noise. feed()
 * appends to a buffer kept between calls and pulls out every complete frame. takeFrame() finds a
 * header and checks that its tail comes before the next header and within MaxText bytes. It then
 * unescapes and decodes the text and removes the frame from the buffer. Every dropped byte is
 * added to the skipped count.
 */
#include "SignFrameReader.h"

#include <QStringDecoder>

namespace {

const QByteArray headerStart(8, char(0xA5));
const QByteArray tail("\xFF\xFF\x5A", 3);

int word(const QByteArray &b, int offset)
{
    // Little-endian 16-bit word: the low byte comes first.
    return quint8(b[offset]) | (quint8(b[offset + 1]) << 8);
}

} // namespace

QList<SignFrameReader::Frame> SignFrameReader::feed(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    QList<Frame> frames;
    Frame frame;
    while (takeFrame(frame))
        frames << frame;
    return frames;
}

bool SignFrameReader::takeFrame(Frame &frame)
{
    for (;;) {
        qsizetype start = m_buffer.indexOf(headerStart);
        if (start < 0) {
            // Keep what could still begin a header.
            const qsizetype keep = qMin<qsizetype>(m_buffer.size(), headerStart.size() - 1);
            m_skipped += m_buffer.size() - keep;
            m_buffer = m_buffer.right(keep);
            return false;
        }
        // A header is the last eight bytes of a run of 0xA5 (the text never
        // holds 0xA5, and the header goes on with 0x01).
        qsizetype runEnd = start + headerStart.size();
        while (runEnd < m_buffer.size() && quint8(m_buffer[runEnd]) == 0xA5)
            ++runEnd;
        // A run reaching the buffer end may continue in the next read, so the header position is
        // not yet known.
        if (runEnd == m_buffer.size())
            return false;
        start = runEnd - headerStart.size();
        m_skipped += start;
        m_buffer.remove(0, start);
        if (m_buffer.size() < HeaderSize)
            return false;
        const qsizetype end = m_buffer.indexOf(tail, HeaderSize);
        const qsizetype next = m_buffer.indexOf(headerStart, HeaderSize);
        if ((end < 0 && next >= 0) || (end >= 0 && next >= 0 && next < end)) {
            // A new header before this frame's tail: this one is broken.
            m_skipped += next;
            m_buffer.remove(0, next);
            continue;
        }
        if (end < 0 || end - HeaderSize > MaxText) {
            // While no more than MaxText + 2 bytes follow the header, the tail may still arrive;
            // beyond that the header is dropped one byte at a time.
            if (end < 0 && m_buffer.size() - HeaderSize <= MaxText + 2)
                return false;
            // No tail within reach: not a frame; look for the next header.
            m_skipped += 1;
            m_buffer.remove(0, 1);
            continue;
        }
        const QByteArray escaped = m_buffer.mid(HeaderSize, end - HeaderSize);
        QByteArray text;
        for (qsizetype i = 0; i < escaped.size(); ++i) {
            const quint8 b = quint8(escaped[i]);
            // 0xA6 and 0x5B escape the next byte: followed by 0x02 they yield 0xA5 or 0x5A,
            // otherwise the escape byte itself; a lone escape at the end is kept as is.
            if ((b == 0xA6 || b == 0x5B) && i + 1 < escaped.size()) {
                const quint8 code = quint8(escaped[++i]);
                if (b == 0xA6)
                    text.append(char(code == 0x02 ? 0xA5 : 0xA6));
                else
                    text.append(char(code == 0x02 ? 0x5A : 0x5B));
            } else {
                text.append(char(b));
            }
        }
        frame = {};
        frame.x = word(m_buffer, 32);
        frame.y = word(m_buffer, 34);
        frame.width = word(m_buffer, 36);
        frame.height = word(m_buffer, 38);
        QStringDecoder decoder("GB18030");
        frame.text = decoder.decode(text);
        // The bytes at offsets 20 and 54 are compared with the escaped text size plus 45 and plus
        // 9, both taken modulo 256.
        frame.lengthMatches = quint8(m_buffer[20]) == quint8(escaped.size() + 45)
            && quint8(m_buffer[54]) == quint8(escaped.size() + 9);
        // Removes the header, the text and the three-byte tail together.
        m_buffer.remove(0, end + tail.size());
        return true;
    }
}

bool SignFrameReader::isBlank(const QString &text)
{
    for (QChar c : text) {
        // U+3000 is the full-width space; an empty string counts as blank.
        if (c != QLatin1Char(' ') && c != QChar(0x3000))
            return false;
    }
    return true;
}
