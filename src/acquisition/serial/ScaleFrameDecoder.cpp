/*
 * Implements the frame cutter. feed() appends bytes, drops everything before the first STX, cuts
 * off a frame broken by an inner STX and decodes each whole eight-byte frame with decodeFrame(),
 * keeping the last positive weight.
 */
#include "acquisition/serial/ScaleFrameDecoder.h"

bool ScaleFrameDecoder::decodeFrame(const char *frame, int &weight)
{
    // A '-' sign fails here; feed() then drops the frame without counting it as skipped.
    if (frame[0] != Start || frame[1] != '+')
        return false;
    int value = 0;
    for (int i = 2; i < FrameSize; ++i) {
        if (frame[i] < '0' || frame[i] > '9')
            return false;
        // Six digits reach at most 999999, so value cannot overflow; "+001250" gives 1250.
        value = value * 10 + (frame[i] - '0');
    }
    weight = value;
    return true;
}

bool ScaleFrameDecoder::feed(const char *data, int length)
{
    if (data && length > 0)
        m_buffer.append(data, length);
    bool decoded = false;
    for (;;) {
        const qsizetype start = m_buffer.indexOf(Start);
        if (start < 0) {
            m_buffer.clear();
            break;
        }
        if (start > 0)
            m_buffer.remove(0, start);
        // A new STX inside the frame: the frame broke off there.
        const qsizetype next = m_buffer.indexOf(Start, 1);
        // An STX at positions 1 to 7 ends the frame early; the bytes before it are dropped and the
        // new frame is tried.
        if (next > 0 && next < FrameSize) {
            ++m_skipped;
            m_buffer.remove(0, next);
            continue;
        }
        // An unfinished frame stays in the buffer until later reads complete it.
        if (m_buffer.size() < FrameSize)
            break;
        int weight = 0;
        if (decodeFrame(m_buffer.constData(), weight)) {
            m_weight = weight;
            decoded = true;
        } else if (m_buffer[1] != '-') {
            ++m_skipped;
        }
        m_buffer.remove(0, FrameSize);
    }
    return decoded;
}

void ScaleFrameDecoder::clear()
{
    m_buffer.clear();
    m_weight = 0;
    m_skipped = 0;
}
