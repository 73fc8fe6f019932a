/*
 * Checks the serial LED sign at two levels: SerialSignFrame turns a text and a placement into one
 * byte frame, and SerialLedSign sends such frames over a COM port. expectedFrame builds each frame
 * independently from a 67-byte header, the escaped text and a three-byte trailer, so the tests
 * compare whole byte strings. The SignLine fixture maps COM3 to a pseudo-terminal and opens the
 * sign at 57600 before each test; each test then reads back exactly the bytes its expected frames
 * contain. Messages clear both lines and then write two texts.
 */
#include "acquisition/serial/PtyPeer.h"
#include "acquisition/serial/SerialStation.h"

#include "acquisition/sign/SerialLedSign.h"
#include "acquisition/sign/SerialSignFrame.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace {

// Keeps the low 8 bits of each value, so bytes above 0x7F can be written as plain numbers.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(quint8(v)));
    return out;
}

// The sign's frame, built here from the header table byte by byte: escaped
// text of n bytes, placement, the font digit and the parameters.
QByteArray expectedFrame(const QByteArray &escaped, int x, int y, int width, int height,
    char fontDigit, int p6, int p7, int p8, int p9)
{
    const int n = int(escaped.size());
    // The header starts as zeros, and only the offsets in the table are set. 16-bit fields are
    // stored low byte first: x = 300 gives 0x2C at 32 and 0x01 at 33.
    QByteArray h(67, '\0');
    const std::pair<int, int> table[] = { { 0, 0xA5 }, { 1, 0xA5 }, { 2, 0xA5 }, { 3, 0xA5 },
        { 4, 0xA5 }, { 5, 0xA5 }, { 6, 0xA5 }, { 7, 0xA5 }, { 8, 0x01 }, { 11, 0x80 }, { 18, 0x51 },
        { 19, 0x02 }, { 20, (n + 45) & 0xFF }, { 22, 0xA3 }, { 23, 0x06 }, { 24, 0x01 },
        { 25, (n + 40) & 0xFF }, { 28, 0x01 }, { 29, (n + 36) & 0xFF }, { 32, x & 0xFF },
        { 33, x >> 8 }, { 34, y & 0xFF }, { 35, y >> 8 }, { 36, width & 0xFF }, { 37, width >> 8 },
        { 38, height & 0xFF }, { 39, height >> 8 }, { 40, 0x01 }, { 43, 0x02 }, { 48, p6 },
        { 49, 0x02 }, { 50, p7 }, { 52, p8 }, { 53, p9 }, { 54, (n + 9) & 0xFF }, { 58, '\\' },
        { 59, 'F' }, { 60, 'O' }, { 61, '0' }, { 62, '0' }, { 63, fontDigit }, { 64, '\\' },
        { 65, 'C' }, { 66, '1' } };
    for (const auto &[offset, value] : table)
        h[offset] = char(quint8(value));
    // The trailer follows the escaped text directly, so n counts the escaped bytes.
    return h + escaped + bytes({ 0xFF, 0xFF, 0x5A });
}

// Eight full-width spaces (GBK A1 A1) blank one line.
QByteArray clearedLine(int y)
{
    QByteArray spaces;
    for (int i = 0; i < 8; ++i)
        spaces += bytes({ 0xA1, 0xA1 });
    // Sixteen bytes of spaces at x 0 with width 24, height 32, font '2' and all parameters 0.
    return expectedFrame(spaces, 0, y, 24, 32, '2', 0, 0, 0, 0);
}

QByteArray signMapping(int port, const QString &path)
{
    return "COM" + QByteArray::number(port) + "=" + path.toLocal8Bit() + "\n";
}

// A sign on a pseudo-terminal mapped to COM3.
class SignLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.isValid());
        station.write(signMapping(3, peer.path()));
        sign = std::make_unique<SerialLedSign>();
        ASSERT_TRUE(sign->open(3, 57600));
    }

    // Reads exactly as many bytes as expected holds, so a short transfer shows up as a mismatch.
    QByteArray receive(const QByteArray &expected) { return peer.receiveCount(expected.size()); }

    SerialStation station;
    PtyPeer peer;
    std::unique_ptr<SerialLedSign> sign;
};

} // namespace

TEST(SerialSignFrame, EscapesTheFrameBytesAndCountsTheEscapedLength)
{
    struct Case {
        const char *name;
        QString text;
        QByteArray escaped;
    };
    const Case cases[] = {
        { "plain ASCII", "AB 1", QByteArray("AB 1") },
        { "0x5A and 0x5B", "Z[", bytes({ 0x5B, 0x02, 0x5B, 0x01 }) },
        // GBK: katakana A (A5 A2) and Greek Alpha (A6 A1).
        { "0xA5 and 0xA6 inside GBK characters", QString::fromUtf8("\u30A2\u0391"),
            bytes({ 0xA6, 0x02, 0xA2, 0xA6, 0x01, 0xA1 }) },
        { "escape bytes in a row", QString::fromUtf8("[[ZZ"),
            bytes({ 0x5B, 0x01, 0x5B, 0x01, 0x5B, 0x02, 0x5B, 0x02 }) },
        { "Chinese text", QString::fromUtf8("号牌"), bytes({ 0xBA, 0xC5, 0xC5, 0xC6 }) },
        { "empty", QString(), QByteArray() },
    };
    for (const Case &c : cases) {
        // Fields in order: x 5, y 300, width 32, height 32, p5 1 (font '1'), then p6–p9 as 2–5. As
        // the cases show, 0x5A becomes 5B 02, 0x5B becomes 5B 01, 0xA5 becomes A6 02 and 0xA6
        // becomes A6 01, even inside a GBK character.
        SerialSignFrame::Placement p { 5, 300, 32, 32, 1, 2, 3, 4, 5 };
        EXPECT_EQ(SerialSignFrame::frame(c.text, p),
            expectedFrame(c.escaped, 5, 300, 32, 32, '1', 2, 3, 4, 5))
            << c.name;
    }
}

TEST(SerialSignFrame, FontDigitAndWrappingLengthBytes)
{
    const QByteArray escaped(220, 'x');
    struct Case {
        int p5;
        char digit;
    };
    // Only p5 values 0, 1 and 2 give their own digit; 3, −1 and 49 all fall back to '0'.
    for (const Case c : { Case { 0, '0' }, Case { 1, '1' }, Case { 2, '2' }, Case { 3, '0' },
             Case { -1, '0' }, Case { 49, '0' } }) {
        SerialSignFrame::Placement p { 0, 32, 32, 32, c.p5, 2, 1, 0, 0 };
        const QByteArray frame = SerialSignFrame::frame(QString(220, QLatin1Char('x')), p);
        EXPECT_EQ(frame, expectedFrame(escaped, 0, 32, 32, 32, c.digit, 2, 1, 0, 0)) << c.p5;
        // 220 + 45 does not fit a byte: the sign reads it modulo 256.
        EXPECT_EQ(quint8(frame[20]), 9);
    }
}

TEST_F(SignLine, AMessageClearsBothLinesThenShowsItsTwoLinesInOrder)
{
    sign->showMessage(QString::fromUtf8("号牌苏A12345"),
        QString::fromUtf8("测量即将开始,请等待测量指令"), SerialLedSign::resultLine2());
    // The expected bytes for the second line come from localText and are not written out
    // literally. resultLine2 gives font '2' with parameters 2, 3, 2, 0, and the first line uses
    // '0' with 2, 1, 0, 0.
    QByteArray plate = bytes({ 0xBA, 0xC5, 0xC5, 0xC6, 0xCB, 0xD5 }) + "A12345";
    QByteArray second
        = SerialSignFrame::localText(QString::fromUtf8("测量即将开始,请等待测量指令"));
    const QByteArray expected = clearedLine(0) + clearedLine(32)
        + expectedFrame(plate, 0, 0, 32, 32, '0', 2, 1, 0, 0)
        + expectedFrame(second, 0, 32, 32, 32, '2', 2, 3, 2, 0);
    EXPECT_EQ(receive(expected), expected);
}

TEST_F(SignLine, SingleTextsAndBlankLinesOfBothKinds)
{
    sign->clearLine(0, 32, 8, 0);
    // With last argument 0 the line is blanked with GBK full-width spaces (y 32, width 24); with 1
    // it gets three ASCII spaces at x 16 with width 12.
    sign->clearLine(16, 0, 3, 1);
    // "Z" is byte 0x5A, so it goes out as 5B 02.
    sign->sendText(QStringLiteral("Z"), SerialLedSign::line2());
    const QByteArray expected = clearedLine(32)
        + expectedFrame("   ", 16, 0, 12, 32, '2', 0, 0, 0, 0)
        + expectedFrame(bytes({ 0x5B, 0x02 }), 0, 32, 32, 32, '2', 2, 1, 0, 0);
    EXPECT_EQ(receive(expected), expected);
}

TEST_F(SignLine, QueuedMessagesStillReachTheSignWhenItIsClosed)
{
    sign->showMessage(QStringLiteral("A"), QStringLiteral("B"), SerialLedSign::line2());
    sign->showMessage(QStringLiteral("C"), QStringLiteral("D"), SerialLedSign::line2());
    // The sign is destroyed right after two messages are queued, and all eight frames must still
    // arrive in order.
    sign.reset();
    const QByteArray expected = clearedLine(0) + clearedLine(32)
        + expectedFrame("A", 0, 0, 32, 32, '0', 2, 1, 0, 0)
        + expectedFrame("B", 0, 32, 32, 32, '2', 2, 1, 0, 0) + clearedLine(0) + clearedLine(32)
        + expectedFrame("C", 0, 0, 32, 32, '0', 2, 1, 0, 0)
        + expectedFrame("D", 0, 32, 32, 32, '2', 2, 1, 0, 0);
    EXPECT_EQ(receive(expected), expected);
}

TEST(SerialLedSign, ASignThatCannotBeOpenedTakesMessagesWithoutComplaint)
{
    SerialStation station;
    station.write("COM9=/nonexistent/gantrix-sign\n");
    SerialLedSign sign;
    // The device path does not exist and port 0 is out of range, so both opens fail. showMessage
    // is still accepted, and waitUntilIdle returns true within 1000.
    EXPECT_FALSE(sign.open(9, 57600));
    EXPECT_FALSE(sign.open(0, 57600));
    EXPECT_FALSE(sign.isOpen());
    sign.showMessage(QStringLiteral("A"), QStringLiteral("B"), SerialLedSign::line2());
    EXPECT_TRUE(sign.waitUntilIdle(1000));
}

TEST(SerialLedSign, TheLineRunsAtTheConfiguredSpeedEightNoneOne)
{
    SerialStation station;
    PtyPeer peer;
    station.write(signMapping(4, peer.path()));
    {
        SerialLedSign sign;
        ASSERT_TRUE(sign.open(4, 19200));
        const termios line = peer.lineSettings();
        EXPECT_EQ(cfgetospeed(&line), speed_t(B19200));
        EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
        // The line runs at 8N1: CS8, no PARENB and no CSTOPB.
        EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
    }
    // A speed the line does not know leaves the station without a sign.
    SerialLedSign odd;
    EXPECT_FALSE(odd.open(4, 12345));
    EXPECT_FALSE(odd.isOpen());
}
