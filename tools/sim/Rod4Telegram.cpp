/*
 * Builds and parses the STX/ETX-framed ASCII telegrams of the simulated scanner. polar() formats
 * one scan as a framed measurement text. takeCommand() cuts framed commands out of a receive
 * buffer that the caller keeps between reads.
 */
#include "Rod4Telegram.h"

#include <algorithm>
#include <cstdio>

QByteArray Rod4Telegram::framed(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out += Stx;
    out += text;
    out += Etx;
    return out;
}

QByteArray Rod4Telegram::polar(unsigned scanNumber, const std::vector<int> &ranges)
{
    QByteArray text;
    text.reserve(16 + qsizetype(ranges.size()) * 6);
    char field[16];
    // The scan number wraps below 10^9 to fit ten digits, e.g. 1234567890 is sent as 0234567890;
    // the header value is always 0.
    std::snprintf(field, sizeof field, "%010u %3d ", scanNumber % 1000000000u, 0);
    text += field;
    for (int r : ranges) {
        std::snprintf(field, sizeof field, "%05d ", std::clamp(r, 0, MaxRange));
        text += field;
    }
    return framed(text);
}

bool Rod4Telegram::takeCommand(QByteArray &buffer, QByteArray &command, int maxPending)
{
    const qsizetype stx = buffer.indexOf(Stx);
    if (stx < 0) {
        buffer.clear();
        return false;
    }
    if (stx > 0)
        buffer.remove(0, stx);
    const qsizetype etx = buffer.indexOf(Etx, 1);
    if (etx < 0) {
        if (buffer.size() > maxPending)
            buffer.clear();
        return false;
    }
    command = buffer.mid(1, etx - 1);
    buffer.remove(0, etx + 1);
    return true;
}
