/*
 * Checks the remote-control protocol as plain functions, with no sockets or windows involved.
 * decode turns an incoming datagram into a Command that holds a code, job fields and an error
 * text. isFromPeer matches a sender against the configured host setting. statusDatagram packs a
 * Status into a fixed 82-byte reply, using fieldValue to turn each text field into a 32-bit
 * integer, and orvelDatagram renders a result as framed text. Tests build their input bytes with
 * remoteBytes and read multi-byte values back with int32At.
 */
#include "station/RemoteControlProtocol.h"

#include <QHostAddress>
#include <QtEndian>

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using Protocol = RemoteControlProtocol;

// Each int is cut to its low eight bits, so 0x83 becomes the single byte 0x83 whether char is
// signed or not.
QByteArray remoteBytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(quint8(v)));
    return out;
}

// Reads four bytes at offset as a little-endian signed integer; offset + 4 must stay within the
// datagram, which the layout tests make sure of by checking the size first.
qint32 int32At(const QByteArray &datagram, int offset)
{
    return qFromLittleEndian<qint32>(datagram.constData() + offset);
}

} // namespace

TEST(RemoteControlProtocol, CommandsThreeToElevenAreTakenEverythingElseIsRefusedWithAReason)
{
    struct Case {
        const char *name;
        QByteArray datagram;
        int code; // 0: refused
    };
    // The table covers each accepted code and both neighbours of the range, bytes with the high
    // bit set, empty and oversized input, and command 7 when it is too short; trailing bytes after
    // a one-byte command do not count against it.
    const Case cases[] = {
        { "start", remoteBytes({ 3 }), 3 },
        { "shutdown with trailing bytes", remoteBytes({ 4, 0, 0, 0, 0, 0 }), 4 },
        { "background", remoteBytes({ 5 }), 5 },
        { "new measurement", remoteBytes({ 6 }), 6 },
        { "save", remoteBytes({ 8 }), 8 },
        { "previous record", remoteBytes({ 9 }), 9 },
        { "next record", remoteBytes({ 10 }), 10 },
        { "close", remoteBytes({ 11 }), 11 },
        { "below the range", remoteBytes({ 2 }), 0 },
        { "above the range", remoteBytes({ 12 }), 0 },
        { "zero", remoteBytes({ 0 }), 0 },
        // 0x83 is 3 + 128: negative as a signed byte.
        { "0x83", remoteBytes({ 0x83 }), 0 },
        { "0x8B", remoteBytes({ 0x8B, 0, 0, 0, 0, 0 }), 0 },
        { "empty", QByteArray(), 0 },
        { "command 7 without its start axle", remoteBytes({ 7, 'H', '1', '1', 1 }), 0 },
        { "command 7 alone", remoteBytes({ 7 }), 0 },
        { "noise", QByteArray(4000, char(0xFF)), 0 },
    };
    // The three checks must agree for every case: a refused datagram has code 0, is not valid and
    // carries a non-empty error, and an accepted one has an empty error.
    for (const Case &c : cases) {
        const Protocol::Command command = Protocol::decode(c.datagram);
        EXPECT_EQ(command.code, c.code) << c.name;
        EXPECT_EQ(command.isValid(), c.code != 0) << c.name;
        EXPECT_EQ(command.error.isEmpty(), c.code != 0) << c.name;
    }
}

TEST(RemoteControlProtocol, CommandSevenCarriesCategoryInspectionKindAndStartAxle)
{
    // Command 7 needs six bytes: the code, three category characters, the inspection kind index
    // and the start axle index; the five-byte case in the table above is refused because it lacks
    // the last one.
    const Protocol::Command command = Protocol::decode(remoteBytes({ 7, 0x48, 0x31, 0x31, 1, 0 }));
    ASSERT_TRUE(command.isValid());
    EXPECT_EQ(command.code, Protocol::StartMeasure);
    EXPECT_EQ(command.category, "H11");
    EXPECT_EQ(command.checkTypeIndex, 1);
    EXPECT_EQ(command.startAxisIndex, 0);
    // Longer datagrams: the bytes after the sixth do not matter.
    const Protocol::Command longer
        = Protocol::decode(remoteBytes({ 7, 'Q', '1', '2', 0, 3, 9, 9 }));
    EXPECT_EQ(longer.category, "Q12");
    EXPECT_EQ(longer.checkTypeIndex, 0);
    EXPECT_EQ(longer.startAxisIndex, 3);
}

TEST(RemoteControlProtocol, OnlyTheConfiguredHostIsThePeer)
{
    const QHostAddress loopback("127.0.0.1");
    EXPECT_TRUE(Protocol::isFromPeer(loopback, "127.0.0.1"));
    // The setting is trimmed before it is compared.
    EXPECT_TRUE(Protocol::isFromPeer(loopback, " 127.0.0.1 "));
    // An IPv4-mapped IPv6 sender counts as the same host as its plain IPv4 setting.
    EXPECT_TRUE(Protocol::isFromPeer(QHostAddress("::ffff:127.0.0.1"), "127.0.0.1"));
    EXPECT_FALSE(Protocol::isFromPeer(QHostAddress("127.0.0.2"), "127.0.0.1"));
    EXPECT_FALSE(Protocol::isFromPeer(loopback, "192.168.1.20"));
    // A setting that is no address matches nobody.
    EXPECT_FALSE(Protocol::isFromPeer(loopback, "localhost"));
    EXPECT_FALSE(Protocol::isFromPeer(loopback, ""));
    // Even a null sender address does not match an empty setting.
    EXPECT_FALSE(Protocol::isFromPeer(QHostAddress(), ""));
}

TEST(RemoteControlProtocol, StatusDatagramLayout)
{
    Protocol::Status s;
    s.engineStatus = 9;
    s.statusCode = 0x10C; // only the low byte is sent
    s.serialNumber = "01202612130007";
    s.length = "12110";
    s.width = "2490";
    s.height = "3990";
    s.leftFender = "598";
    s.rightFender = "-607";
    s.cargoWidth = "2342";
    s.cargoHeight = "1800";
    s.cargoLength = "6185";
    s.curbWeight = "15500";
    // "x12" is not a whole number and an empty text is none, so both of these axle slots go out as
    // 0, as offsets 66 and 70 check below.
    s.axleDistances = { "3800", "1350", "", "x12" };
    const QByteArray d = Protocol::statusDatagram(s);
    // 82 follows from the layout: 1 byte engine status, 1 byte status code, 20 bytes serial
    // number, thirteen 4-byte values from offset 22 to 73, then 8 zero bytes from 74.
    ASSERT_EQ(d.size(), 82);
    EXPECT_EQ(quint8(d[0]), 9);
    EXPECT_EQ(quint8(d[1]), 0x0C);
    EXPECT_EQ(d.mid(2, 20), QByteArray("01202612130007", 14) + QByteArray(6, '\0'));
    const std::pair<int, qint32> values[] = { { 22, 12110 }, { 26, 2490 }, { 30, 3990 },
        { 34, 598 }, { 38, -607 }, { 42, 2342 }, { 46, 1800 }, { 50, 6185 }, { 54, 15500 },
        { 58, 3800 }, { 62, 1350 }, { 66, 0 }, { 70, 0 } };
    for (const auto &[offset, value] : values)
        EXPECT_EQ(int32At(d, offset), value) << "offset " << offset;
    // Checks the raw little-endian bytes of the negative right fender value as well as its decoded
    // value.
    EXPECT_EQ(d.mid(38, 4), remoteBytes({ 0xA1, 0xFD, 0xFF, 0xFF }));
    EXPECT_EQ(d.mid(74), QByteArray(8, '\0'));
}

TEST(RemoteControlProtocol, StatusBeforeAnyMeasurementAndLongSerialNumbers)
{
    Protocol::Status empty;
    empty.engineStatus = 1;
    empty.statusCode = 1;
    const QByteArray d = Protocol::statusDatagram(empty);
    ASSERT_EQ(d.size(), 82);
    EXPECT_EQ(d.left(2), remoteBytes({ 1, 1 }));
    // With every text field empty, all 80 bytes after the two status bytes are zero.
    EXPECT_EQ(d.mid(2), QByteArray(80, '\0'));

    // Twenty characters or more fill the field without a terminating NUL; the
    // values behind it stay in place. Chinese text goes as GBK bytes.
    Protocol::Status longSerial;
    longSerial.serialNumber = "0123456789ABCDEFGHIJKLMN";
    longSerial.length = "7";
    const QByteArray l = Protocol::statusDatagram(longSerial);
    ASSERT_EQ(l.size(), 82);
    // The 24-character serial number is cut to its first 20 bytes, and offset 22 still holds the
    // length.
    EXPECT_EQ(l.mid(2, 20), QByteArray("0123456789ABCDEFGHIJ"));
    EXPECT_EQ(int32At(l, 22), 7);
    Protocol::Status chinese;
    chinese.serialNumber = QString::fromUtf8("苏A01");
    EXPECT_EQ(
        Protocol::statusDatagram(chinese).mid(2, 6), remoteBytes({ 0xCB, 0xD5, 'A', '0', '1', 0 }));
}

TEST(RemoteControlProtocol, FieldValuesAreWholeNumbersOrZero)
{
    struct Case {
        const char *text;
        qint32 value;
    };
    // Only whole numbers are accepted, with surrounding blanks allowed; a fraction, trailing
    // letters or a value one past the int32 maximum all give 0 rather than an error.
    for (const Case c : { Case { "", 0 }, Case { "12", 12 }, Case { " 12 ", 12 }, Case { "-3", -3 },
             Case { "12.5", 0 }, Case { "abc", 0 }, Case { "12abc", 0 },
             Case { "2147483647", 2147483647 }, Case { "2147483648", 0 } })
        EXPECT_EQ(Protocol::fieldValue(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(RemoteControlProtocol, OrvelDatagramText)
{
    Protocol::OrvelResult r;
    r.width = "2490";
    r.height = "3990";
    r.length = "12110";
    r.leftFender = "598";
    r.axleDistances = { "3800", "1350", "", "" };
    // The text is framed by bytes 0x02 and 0x03 with single spaces between tokens. C, T and ZN are
    // the same in both cases here, XZJ repeats the first axle distance, and Z0 to Z9 take the four
    // axle distances followed by zeros.
    EXPECT_EQ(Protocol::orvelDatagram(r),
        "\x02W 2490 H 3990 L 12110 C 0 T 24000 B 598 XZJ 3800 ZN 2 Z0 3800 Z1 1350 Z2 0 Z3 0 "
        "Z4 0 Z5 0 Z6 0 Z7 0 Z8 0 Z9 0\x03");

    // Empty axle distances become 0; the other fields go as they are, even empty.
    Protocol::OrvelResult bare;
    bare.length = "4500";
    // Empty width, height and left fender leave two spaces after their keys, while empty axle
    // distances print 0.
    EXPECT_EQ(Protocol::orvelDatagram(bare),
        "\x02W  H  L 4500 C 0 T 24000 B  XZJ 0 ZN 2 Z0 0 Z1 0 Z2 0 Z3 0 "
        "Z4 0 Z5 0 Z6 0 Z7 0 Z8 0 Z9 0\x03");
}
