#pragma once

#include <QByteArray>
#include <QString>

// The frame of the serial LED sign: a 67-byte header that places the text and
// chooses its look, then the body, the text in the system code page with the
// frame bytes escaped, closed by 0xFF 0xFF 0x5A. The header is written first,
// the body in a second write.
class SerialSignFrame
{
public:
    static constexpr int HeaderSize = 67;

    // Where and how a text is shown. p5 selects the font digit of the header's
    // "\FO00<d>\C1" sequence (0, 1 or 2; other values give 0), p6 to p9 the
    // display parameters.
    struct Placement {
        int x = 0;
        int y = 0;
        int width = 32;
        int height = 32;
        int p5 = 0;
        int p6 = 0;
        int p7 = 0;
        int p8 = 0;
        int p9 = 0;
    };

    // The text in the system's 8-bit code page (GBK).
    static QByteArray localText(const QString &text);
    // The body bytes with 0xA5, 0xA6, 0x5A and 0x5B escaped; no tail.
    static QByteArray escape(const QByteArray &text);
    // The header for an escaped body of n text bytes.
    static QByteArray header(int escapedLength, const Placement &placement);
    // The escaped text followed by the tail 0xFF 0xFF 0x5A.
    static QByteArray body(const QByteArray &localText);
    // Header and body of one text, as the two writes send them.
    static QByteArray frame(const QString &text, const Placement &placement);
};
