#pragma once

#include <QByteArray>

#include <vector>

// The simulated scanner's side of the ROD4 ASCII remote protocol, written
// apart from the station's link layer so that each checks the other.
//
// Every telegram is STX, text, ETX. A polar measurement telegram's text is the
// scan number in 10 characters, a blank, a header value in 3 characters, a
// blank, then per beam the range in 5 characters followed by a blank.
class Rod4Telegram
{
public:
    static constexpr char Stx = 0x02;
    static constexpr char Etx = 0x03;
    // Largest range a beam field carries (16 bits, 5 digits).
    static constexpr int MaxRange = 65535;

    static QByteArray framed(const QByteArray &text);
    // Ranges outside 0..MaxRange are clamped.
    static QByteArray polar(unsigned scanNumber, const std::vector<int> &ranges);
    // Cuts the next command out of received bytes: bytes before STX are
    // dropped; false while no complete command is buffered. A buffer that
    // grows beyond maxPending bytes without a complete command is emptied.
    static bool takeCommand(QByteArray &buffer, QByteArray &command, int maxPending = 4096);
};
