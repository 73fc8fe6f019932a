#pragma once

#include <QImage>
#include <QString>

// Stores a picture as a baseline RGB JPEG file through libjpeg.
class JpegWriter
{
public:
    // Writes image to path (which may hold any Unicode characters) with the given
    // quality (1-100, forced baseline). Null images and images of 15 bits per pixel or
    // fewer are refused; every other format is stored as 8-bit RGB. False when nothing
    // usable was written; a partly written file is removed.
    static bool write(const QImage &image, const QString &path, int quality = 100);
};
