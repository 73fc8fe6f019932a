#pragma once

#include "platform/ResultFields.h"

#include <QByteArray>
#include <QString>

// The result file "TestResult.flag" for the line's host program: fourteen lines
// of INI text in the system code page, section "[结果]", no line break after
// the last value.
class ResultFile
{
public:
    static QString fileName(); // "TestResult.flag"

    // The station setting "Calibration/MeasureEnd" is 1: the file carries
    // judged pass flags.
    static bool judgedFlags();

    // The file's text; percentages in the default notation of a text stream
    // (6 significant digits, "inf" and "nan" as such), lines ended "\r\n".
    static QString text(const ResultFields &fields, bool judged);

    // Replaces the file in the folder. False when it cannot be written.
    static bool write(const QString &folder, const ResultFields &fields, bool judged);
};
