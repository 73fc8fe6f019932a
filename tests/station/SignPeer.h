#pragma once

// The far end of the serial LED sign for the station tests: reads the frames
// the station writes on a pseudo-terminal and tells which text each shows where.

#include "acquisition/serial/PtyPeer.h"

#include <QStringDecoder>
#include <QStringList>

class SignPeer : public PtyPeer
{
public:
    // Each frame as "y:text", the text decoded from GBK (full-width spaces of
    // a cleared line included).
    static QStringList texts(const QByteArray &stream)
    {
        QStringList out;
        qsizetype at = 0;
        while (at + 67 <= stream.size()) {
            if (stream.mid(at, 8) != QByteArray(8, char(0xA5)))
                return out << QStringLiteral("<bad header>");
            const int y = quint8(stream[at + 34]) | (quint8(stream[at + 35]) << 8);
            QByteArray text;
            qsizetype i = at + 67;
            for (;; ++i) {
                if (i + 2 >= stream.size())
                    return out; // the frame is not complete yet
                if (quint8(stream[i]) == 0xFF && quint8(stream[i + 1]) == 0xFF
                    && stream[i + 2] == 0x5A)
                    break;
                const quint8 b = quint8(stream[i]);
                if ((b == 0xA6 || b == 0x5B) && i + 1 < stream.size()) {
                    const quint8 next = quint8(stream[++i]);
                    if (b == 0xA6)
                        text.append(char(next == 0x02 ? 0xA5 : 0xA6));
                    else
                        text.append(char(next == 0x02 ? 0x5A : 0x5B));
                } else {
                    text.append(char(b));
                }
            }
            QStringDecoder gbk("GB18030");
            out << QString::number(y) + QLatin1Char(':') + gbk.decode(text);
            at = i + 3;
        }
        return out;
    }

    // Collects frames until count of them arrived (or the generous limit).
    QStringList receiveTexts(int count, int timeoutMs = 20000)
    {
        const QByteArray stream
            = receive([count](const QByteArray &b) { return texts(b).size() >= count; }, timeoutMs);
        return texts(stream);
    }
};

// The two frames that blank the sign before each message.
inline QStringList clearedSign()
{
    const QString blank(8, QChar(0x3000));
    return { "0:" + blank, "32:" + blank };
}
