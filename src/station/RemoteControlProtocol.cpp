/*
 * Encodes and decodes the lane host's datagrams. decode() turns a command datagram into a Command
 * and reports problems in its error text. statusDatagram() packs the window's figures into a
 * fixed-size binary block, and orvelDatagram() renders a result as framed text. Text is GB18030 in
 * both directions.
 */
#include "station/RemoteControlProtocol.h"

#include <QHostAddress>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

QByteArray local8Bit(const QString &text)
{
    // GB18030 gives the same bytes as GBK for every GBK character.
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

// Writes the value little-endian. For example, 4200 (0x1068) becomes bytes 68 10 00 00; a negative
// value is written as its two's-complement bits.
void putInt32(QByteArray &bytes, int offset, qint32 value)
{
    const quint32 v = quint32(value);
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((v >> (8 * i)) & 0xFF);
}

} // namespace

RemoteControlProtocol::Command RemoteControlProtocol::decode(const QByteArray &datagram)
{
    Command command;
    if (datagram.isEmpty()) {
        command.error = QStringLiteral("empty datagram");
        return command;
    }
    // The first byte is read as signed, so bytes 128 to 255 become negative codes and fail the
    // range check.
    const int code = qint8(datagram[0]);
    if (code < FirstCode || code > LastCode) {
        command.error = QStringLiteral("unknown command %1").arg(code);
        return command;
    }
    if (code == StartMeasure) {
        if (datagram.size() < StartMeasureSize) {
            command.error = QStringLiteral("command 7 of %1 bytes; it needs %2")
                                .arg(datagram.size())
                                .arg(StartMeasureSize);
            return command;
        }
        QStringDecoder decoder("GB18030");
        // Bytes 1 to 3 hold the category and bytes 4 and 5 the two list indexes, read as unsigned
        // 0 to 255. Any bytes past these are ignored.
        command.category = decoder.decode(datagram.mid(1, 3));
        command.checkTypeIndex = quint8(datagram[4]);
        command.startAxisIndex = quint8(datagram[5]);
    }
    command.code = code;
    return command;
}

bool RemoteControlProtocol::isFromPeer(const QHostAddress &sender, const QString &serverIP)
{
    const QHostAddress peer(serverIP.trimmed());
    if (peer.isNull() || sender.isNull())
        return false;
    // An unparsable ServerIP gives a null address, which rejects every sender. An IPv4-mapped IPv6
    // sender matches the plain IPv4 form of the same address.
    return peer.isEqual(sender, QHostAddress::ConvertV4MappedToIPv4);
}

qint32 RemoteControlProtocol::fieldValue(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Text that is not a whole integer gives 0: " 4200 " gives 4200, while "4.2" and an empty
    // field give 0.
    return ok ? qint32(value) : 0;
}

QByteArray RemoteControlProtocol::statusDatagram(const Status &s)
{
    QByteArray bytes(StatusSize, '\0');
    bytes[0] = char(quint8(s.engineStatus));
    bytes[1] = char(quint8(s.statusCode));
    const QByteArray serial = local8Bit(s.serialNumber).left(SerialNumberSize);
    for (int i = 0; i < serial.size(); ++i)
        bytes[2 + i] = serial[i];
    const QString *values[] = { &s.length, &s.width, &s.height, &s.leftFender, &s.rightFender,
        &s.cargoWidth, &s.cargoHeight, &s.cargoLength, &s.curbWeight, &s.axleDistances[0],
        &s.axleDistances[1], &s.axleDistances[2], &s.axleDistances[3] };
    // Thirteen fields follow in order from byte 22, four bytes each. Bytes left unwritten stay
    // zero, which pads a short serial number.
    int offset = 22;
    for (const QString *value : values) {
        putInt32(bytes, offset, fieldValue(*value));
        offset += 4;
    }
    return bytes;
}

QByteArray RemoteControlProtocol::orvelDatagram(const OrvelResult &r)
{
    auto axle = [&](int i) {
        // An empty axle distance is sent as 0; the other fields go in as their text even when
        // empty.
        return r.axleDistances[i].isEmpty() ? QStringLiteral("0") : r.axleDistances[i];
    };
    const QString text = QStringLiteral("W ") + r.width + QStringLiteral(" H ") + r.height
        + QStringLiteral(" L ") + r.length + QStringLiteral(" C 0") + QStringLiteral(" T 24000")
        + QStringLiteral(" B ") + r.leftFender + QStringLiteral(" XZJ ") + axle(0)
        + QStringLiteral(" ZN 2") + QStringLiteral(" Z0 ") + axle(0) + QStringLiteral(" Z1 ")
        + axle(1) + QStringLiteral(" Z2 ") + axle(2) + QStringLiteral(" Z3 ") + axle(3)
        + QStringLiteral(" Z4 0 Z5 0 Z6 0 Z7 0 Z8 0 Z9 0");
    // The encoded text is framed by a 0x02 byte before it and a 0x03 byte after it.
    return '\x02' + local8Bit(text) + '\x03';
}
