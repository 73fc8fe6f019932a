#pragma once

// Binary telegrams of the scanner as they go on the wire: 00 00 T, status
// bytes, body, checksum, 00 00 00; FF stuffed after every 00 00 of the data.

#include <QByteArray>
#include <QList>

#include <initializer_list>

namespace LinkTest {

struct BinaryBody {
    QByteArray checksummed; // bytes that count into the checksum
    QByteArray wire; // the same plus the bytes that do not (separators)
};

inline quint8 xorOf(const QByteArray &bytes, quint8 start = 0)
{
    quint8 sum = start;
    for (char c : bytes)
        sum ^= quint8(c);
    return sum;
}

// T, status, body, checksum (0 goes out as FF, unless forced), end bytes.
inline QByteArray binaryFrame(
    quint8 type, const QByteArray &status, const BinaryBody &body, int forcedChecksum = -1)
{
    quint8 sum = xorOf(body.checksummed, xorOf(status, type));
    if (sum == 0)
        sum = 0xFF;
    if (forcedChecksum >= 0)
        sum = quint8(forcedChecksum);
    return QByteArray(2, '\0') + char(type) + status + body.wire + char(sum) + QByteArray(3, '\0');
}

inline QByteArray stuffed(const QByteArray &data)
{
    QByteArray out;
    int zeros = 0;
    for (char c : data) {
        out.append(c);
        zeros = c == 0 ? zeros + 1 : 0;
        if (zeros == 2) {
            out.append(char(0xFF));
            zeros = 0;
        }
    }
    return out;
}

inline void appendBigEndian(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value >> 8)).append(char(value & 0xFF));
}

inline BinaryBody measurementBody(quint32 scanNumber, quint8 dataByte, quint16 start, quint16 stop,
    const QList<quint16> &values, QByteArray separators = "\xFE\xFE\xFE\xFE")
{
    BinaryBody body;
    for (int i = 0; i < 4; ++i) {
        const char part = char((scanNumber >> (24 - 8 * i)) & 0xFF);
        body.wire.append(part).append(separators[i]);
        body.checksummed.append(part);
    }
    QByteArray window;
    window.append(char(dataByte));
    appendBigEndian(window, start);
    appendBigEndian(window, stop);
    QByteArray data;
    for (quint16 v : values)
        appendBigEndian(data, v);
    const QByteArray stuffedData = stuffed(data);
    body.wire += window + stuffedData;
    body.checksummed += window + stuffedData;
    return body;
}

inline QByteArray measurementTelegram(quint32 scanNumber, quint16 start, quint16 stop,
    const QList<quint16> &values, const QByteArray &status = "\x01")
{
    return binaryFrame(0x23, status, measurementBody(scanNumber, 0x05, start, stop, values));
}

// Types 0x53 / 0x54: two values in body bytes 0-1 and 4-5.
inline QByteArray valueTelegram(
    quint8 type, quint16 first, quint16 second, const QByteArray &status = "\x01")
{
    BinaryBody body;
    appendBigEndian(body.checksummed, first);
    body.checksummed.append("\x11\x22", 2);
    appendBigEndian(body.checksummed, second);
    body.wire = body.checksummed;
    return binaryFrame(type, status, body);
}

} // namespace LinkTest
