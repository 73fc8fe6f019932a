/*
 * Walks a JPEG's marker segments from the start-of-image marker, skipping fill bytes and markers
 * that carry no segment, and reads the picture size from a frame header. Reaching the
 * start-of-scan marker ends the walk; any malformed step returns at once with valid false.
 */
#include "acquisition/camera/JpegProbe.h"

namespace {

int byteAt(QByteArrayView b, qsizetype i)
{
    return static_cast<unsigned char>(b[i]);
}

// Start-of-frame markers: C0..CF without DHT (C4), JPG (C8) and DAC (CC).
bool isFrameHeader(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

} // namespace

JpegProbe::Info JpegProbe::probe(QByteArrayView b)
{
    Info info;
    // At least four bytes: the start-of-image marker and the first bytes of the next marker.
    if (b.size() < 4 || byteAt(b, 0) != 0xFF || byteAt(b, 1) != 0xD8)
        return info;
    qsizetype at = 2;
    bool frame = false;
    while (at + 1 < b.size()) {
        if (byteAt(b, at) != 0xFF)
            return info;
        // Fill bytes before a marker.
        while (at + 1 < b.size() && byteAt(b, at + 1) == 0xFF)
            ++at;
        if (at + 1 >= b.size())
            return info;
        const int marker = byteAt(b, at + 1);
        at += 2;
        // Markers without a segment.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD8 || marker == 0xD9 || marker == 0x00)
            return info;
        if (at + 2 > b.size())
            return info;
        // The big-endian length counts its own two bytes, so 2 means an empty segment, and the
        // whole segment must lie inside the bytes.
        const int length = (byteAt(b, at) << 8) | byteAt(b, at + 1);
        if (length < 2 || at + length > b.size())
            return info;
        if (isFrameHeader(marker)) {
            if (length < 8)
                return info;
            // After the length come precision (1 byte), height (2) and width (2), e.g. bytes 01 E0
            // 02 80 give height 480 and width 640.
            info.height = (byteAt(b, at + 3) << 8) | byteAt(b, at + 4);
            info.width = (byteAt(b, at + 5) << 8) | byteAt(b, at + 6);
            if (info.width == 0 || info.height == 0)
                return info;
            frame = true;
        }
        if (marker == 0xDA) {
            // The scan counts only if a frame header came before it.
            info.valid = frame;
            return info;
        }
        at += length;
    }
    return info;
}
