#pragma once

#include <QByteArray>

// Cuts the weighing unit's frames out of its continuous output. A frame begins
// with STX (0x02), then the sign ('+' or '-'), then the weight in kilograms as
// six decimal digits, most significant first. What follows up to the next STX
// (decimal point, check characters, ETX) is the unit's own and not looked at.
//
// Reads cut the stream anywhere, so bytes are gathered until a frame is whole:
// a frame split over two reads counts once it is complete, several frames in
// one read give the last one. Noise before an STX is dropped; a frame whose
// sign or digits are not what they must be, or that breaks off at a new STX,
// is skipped. Negative frames are skipped as well. The buffer never holds more
// than one unfinished frame.
class ScaleFrameDecoder
{
public:
    static constexpr char Start = 0x02;
    // STX, sign and six digits.
    static constexpr int FrameSize = 8;

    // Appends received bytes; true when a positive frame was completed, its
    // weight is then weight().
    bool feed(const char *data, int length);
    int weight() const { return m_weight; }
    int framesSkipped() const { return m_skipped; }
    const QByteArray &buffer() const { return m_buffer; }
    void clear();

    // The weight of one whole frame (FrameSize bytes from its STX); false for a
    // frame that is not a positive weight.
    static bool decodeFrame(const char *frame, int &weight);

private:
    QByteArray m_buffer;
    int m_weight = 0;
    int m_skipped = 0;
};
