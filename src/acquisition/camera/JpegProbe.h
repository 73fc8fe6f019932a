#pragma once

#include <QByteArrayView>

// Checks that a body a camera sent is a JPEG picture: the start-of-image
// marker, then well-formed marker segments up to a frame header with a
// non-zero size and on to the start of the scan. The compressed data itself is
// not decoded.
class JpegProbe
{
public:
    struct Info {
        bool valid = false;
        int width = 0;
        int height = 0;
    };

    static Info probe(QByteArrayView bytes);
    static bool isJpeg(QByteArrayView bytes) { return probe(bytes).valid; }
};
