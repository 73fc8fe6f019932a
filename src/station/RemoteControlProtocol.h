#pragma once

#include <QByteArray>
#include <QString>

#include <array>

class QHostAddress;

// The datagrams between the station and the lane's host in remote-control
// mode: the host's command datagrams, the status datagram the station sends
// every 100 ms, and the one-shot result datagram in the Orvel text format.
class RemoteControlProtocol
{
public:
    // First byte of a command datagram.
    enum Code {
        SystemInit = 3, // start the system, or stop it when started
        SystemShutdown = 4,
        BuildBackground = 5,
        NewMeasurement = 6,
        StartMeasure = 7, // with category, inspection kind and start axle
        SaveData = 8,
        GoBack = 9, // previous stored record
        GoNext = 10, // next stored record
        CloseWindow = 11,
    };
    // Status codes the status datagram reports (its byte 1), where a station
    // without a window sets them too.
    enum StatusCode {
        RemoteReady = 1,
        SaveRefused = 7, // no result, or an incomplete job
        ResultSaved = 9,
        NoCategory = 11,
        MeasureRefused = 12, // the engine refused to start measuring
        NotReady = 13, // not started, or no background
        StillMeasuring = 14,
        DeviceFault = 15, // a running device is lost
        DeviceBack = 16, // every lost device streams again
    };
    static constexpr int FirstCode = SystemInit;
    static constexpr int LastCode = CloseWindow;
    // Command 7 carries five bytes after its code.
    static constexpr int StartMeasureSize = 6;
    static constexpr int StatusSize = 82;
    static constexpr int SerialNumberSize = 20;

    struct Command {
        int code = 0; // 0: not a command; error says why
        QString error;
        // Command 7 only.
        QString category; // three 8-bit characters
        int checkTypeIndex = 0;
        int startAxisIndex = 0;

        bool isValid() const { return code != 0; }
    };
    // Decodes one datagram. Its first byte, read as a signed byte, is the
    // command; values outside 3 to 11, an empty datagram and a command 7 shorter
    // than six bytes give an invalid command with the reason.
    static Command decode(const QByteArray &datagram);

    // Whether a datagram's sender is the configured host (V1.0/ServerIP).
    static bool isFromPeer(const QHostAddress &sender, const QString &serverIP);

    // The values of the status datagram: the field texts as the window shows them.
    struct Status {
        int engineStatus = 0;
        int statusCode = 0;
        QString serialNumber;
        QString length, width, height;
        QString leftFender, rightFender;
        QString cargoWidth, cargoHeight, cargoLength;
        QString curbWeight;
        std::array<QString, 4> axleDistances; // 1-2, 2-3, 3-4, 4-5
    };
    // The 82 bytes: engine status, status code (low byte), the serial number
    // as 20 bytes of 8-bit text (NUL-padded), thirteen signed 32-bit
    // little-endian values (0 for an empty field or one that is not a number),
    // eight bytes 0.
    static QByteArray statusDatagram(const Status &status);

    // The values of the Orvel datagram: the measured fields' texts.
    struct OrvelResult {
        QString width, height, length;
        QString leftFender;
        std::array<QString, 4> axleDistances;
    };
    // 0x02, "W <w> H <h> L <l> C 0 T 24000 B <left fender> XZJ <axle 1-2> ZN 2
    // Z0 <1-2> Z1 <2-3> Z2 <3-4> Z3 <4-5> Z4 0 ... Z9 0", 0x03; an empty axle
    // distance is sent as "0".
    static QByteArray orvelDatagram(const OrvelResult &result);

    // The number a field's text holds; 0 when empty or not a number.
    static qint32 fieldValue(const QString &text);
};
