/*
 * Builds one sign frame: the text is encoded with GB18030, and each 0xA5, 0xA6, 0x5A and 0x5B byte
 * is replaced by a two-byte pair, so the body never holds the header's lead byte or the tail's
 * last byte. A 67-byte header whose length bytes follow the escaped size goes in front. header()
 * must get the escaped length of the same text that body() escapes.
 */
#include "acquisition/sign/SerialSignFrame.h"

#include <QStringEncoder>

namespace {

void putByte(QByteArray &bytes, int offset, int value)
{
    // The quint8 cast keeps only the low eight bits, so a value of 265 is stored as 9.
    bytes[offset] = char(quint8(value));
}

// Low byte first: 300 (0x12C) is written as 0x2C at offset and 0x01 at offset + 1.
void putWord(QByteArray &bytes, int offset, int value)
{
    putByte(bytes, offset, value & 0xFF);
    putByte(bytes, offset + 1, (value >> 8) & 0xFF);
}

} // namespace

QByteArray SerialSignFrame::localText(const QString &text)
{
    // GB18030 gives the same bytes as GBK for every GBK character.
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

QByteArray SerialSignFrame::escape(const QByteArray &text)
{
    QByteArray out;
    // Each escaped byte becomes two, so the output is at most twice the input; the reserve covers
    // a quarter of them.
    out.reserve(text.size() + text.size() / 4);
    for (const char c : text) {
        switch (quint8(c)) {
        case 0xA5:
            out.append("\xA6\x02", 2);
            break;
        case 0xA6:
            out.append("\xA6\x01", 2);
            break;
        case 0x5A:
            out.append("\x5B\x02", 2);
            break;
        case 0x5B:
            out.append("\x5B\x01", 2);
            break;
        default:
            out.append(c);
            break;
        }
    }
    return out;
}

QByteArray SerialSignFrame::header(int n, const Placement &p)
{
    QByteArray h(HeaderSize, '\0');
    for (int i = 0; i < 8; ++i)
        putByte(h, i, 0xA5);
    putByte(h, 8, 0x01);
    putByte(h, 11, 0x80);
    putByte(h, 18, 0x51);
    putByte(h, 19, 0x02);
    // The length bytes are 8 bits wide; long texts wrap as the sign expects.
    putByte(h, 20, n + 45);
    putByte(h, 22, 0xA3);
    putByte(h, 23, 0x06);
    putByte(h, 24, 0x01);
    putByte(h, 25, n + 40);
    putByte(h, 28, 0x01);
    putByte(h, 29, n + 36);
    putWord(h, 32, p.x);
    putWord(h, 34, p.y);
    putWord(h, 36, p.width);
    putWord(h, 38, p.height);
    putByte(h, 40, 0x01);
    putByte(h, 43, 0x02);
    putByte(h, 48, p.p6);
    putByte(h, 49, 0x02);
    putByte(h, 50, p.p7);
    putByte(h, 52, p.p8);
    putByte(h, 53, p.p9);
    // For n = 10 the four length bytes hold 55, 50, 46 and 19.
    putByte(h, 54, n + 9);
    const char digit = (p.p5 >= 0 && p.p5 <= 2) ? char('0' + p.p5) : '0';
    const char font[9] = { '\\', 'F', 'O', '0', '0', digit, '\\', 'C', '1' };
    for (int i = 0; i < 9; ++i)
        h[58 + i] = font[i];
    return h;
}

QByteArray SerialSignFrame::body(const QByteArray &localText)
{
    return escape(localText) + QByteArray("\xFF\xFF\x5A", 3);
}

QByteArray SerialSignFrame::frame(const QString &text, const Placement &placement)
{
    const QByteArray escaped = escape(localText(text));
    return header(int(escaped.size()), placement) + escaped + QByteArray("\xFF\xFF\x5A", 3);
}
