// Remote-control datagrams: any bytes as a command datagram, and the same bytes
// as the field texts of the status and result datagrams.
#include "station/RemoteControlProtocol.h"

#include <QHostAddress>
#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const RemoteControlProtocol::Command command = RemoteControlProtocol::decode(bytes);
    // A decoded command must have a code from FirstCode to LastCode, and a command that is not
    // valid must carry error text.
    if (command.isValid()) {
        if (command.code < RemoteControlProtocol::FirstCode
            || command.code > RemoteControlProtocol::LastCode)
            std::abort();
        // A start-measure command needs at least six bytes, and both of its indices must fit in
        // one byte, from 0 to 255.
        if (command.code == RemoteControlProtocol::StartMeasure
            && (size < 6 || command.checkTypeIndex > 255 || command.startAxisIndex > 255))
            std::abort();
    } else if (command.error.isEmpty()) {
        std::abort();
    }

    // The bytes as texts of the window's fields, cut into pieces.
    QStringDecoder decoder("GB18030");
    // Decoding as GB18030 turns any bytes into text, replacement characters included, so the
    // status and result fields get arbitrary characters.
    const QString text = decoder.decode(bytes);
    RemoteControlProtocol::Status status;
    status.engineStatus = size ? data[0] : 0;
    status.statusCode = int(size);
    status.serialNumber = text;
    status.length = text.left(12);
    status.width = text.mid(1, 6);
    status.axleDistances[3] = text.right(11);
    // Whatever the length of the field texts, the status datagram always has exactly StatusSize
    // bytes.
    if (RemoteControlProtocol::statusDatagram(status).size() != RemoteControlProtocol::StatusSize)
        std::abort();
    RemoteControlProtocol::OrvelResult result;
    result.width = text;
    result.axleDistances[0] = text.left(3);
    const QByteArray orvel = RemoteControlProtocol::orvelDatagram(result);
    // The result datagram must be framed by 0x02 at the start and 0x03 at the end.
    if (orvel.isEmpty() || orvel.front() != '\x02' || orvel.back() != '\x03')
        std::abort();
    (void)RemoteControlProtocol::isFromPeer(QHostAddress(text), text);
    return 0;
}
