#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Splitting and number conversion shared by every record-file reader.
// A line is split at every tab; the text after the last tab is one more token
// (empty when the line ends with a tab). Numbers are read from their leading
// characters the way the C library's atoi/atof do: what does not parse reads as 0.
class RecordTokenizer
{
public:
    static QList<QByteArrayView> tokenise(QByteArrayView line);
    static int toInt(QByteArrayView token);
    static double toDouble(QByteArrayView token);
    // A double converted to int by truncation towards zero; NaN gives 0 and
    // values beyond the int range are clamped instead of overflowing.
    static int truncToInt(double value);
    // A length read from a record: the integer conversion, limited to +-10 km.
    // No scanner measures farther; the limit keeps the arithmetic on broken
    // files inside the int range.
    static constexpr int MaxReading = 10000000;
    static int toReading(QByteArrayView token);
    static int toReading(double value);
    // Removes the line end left by a file written with CR LF line ends.
    static QByteArrayView chompLine(QByteArrayView line);
};
