#pragma once

// Measurement telegrams as the scanner frames them: STX, the fixed-width text
// fields, ETX.

#include <QByteArray>
#include <QList>
#include <QString>

namespace LinkTest {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;

// "SSSSSSSSSS HHH RRRRR RRRRR ... RRRRR" with zero-padded fields.
inline QByteArray polarText(int scanNumber, int header, const QList<int> &ranges)
{
    QByteArray text = QString::asprintf("%010d %03d ", scanNumber, header).toLatin1();
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        text += QString::asprintf("%05d", ranges[i]).toLatin1();
        if (i + 1 < ranges.size())
            text += ' ';
    }
    return text;
}

// "SSSSSSSSSS HHH XXXXXX YYYYYY XXXXXX YYYYYY ..." with signed, blank-padded fields.
inline QByteArray cartesianText(int scanNumber, int header, const QList<QPair<int, int>> &points)
{
    QByteArray text = QString::asprintf("%10d %3d ", scanNumber, header).toLatin1();
    for (qsizetype i = 0; i < points.size(); ++i) {
        text += QString::asprintf("%6d %6d", points[i].first, points[i].second).toLatin1();
        if (i + 1 < points.size())
            text += ' ';
    }
    return text;
}

inline QByteArray framed(const QByteArray &text)
{
    return STX + text + ETX;
}

} // namespace LinkTest
