#pragma once

#include "acquisition/leuze/ScanData.h"

#include <QByteArray>

namespace Leuze::ROD4 {

// Parse of a measurement telegram's text (the bytes between STX and ETX):
//   characters 0-9    scan number, then one separator
//   characters 11-13  header value, then one separator
//   from 15, per beam polar:     5 characters of range, one separator
//                     cartesian: 6 characters of x, one separator,
//                                6 characters of y, one separator
// Each field is read like atoi within its width (leading blanks, an optional
// sign, then digits). The separator after the last beam is not needed.
class ScanTelegram
{
public:
    // Characters a telegram of beamCount beams must hold at least.
    static int polarLength(int beamCount);
    static int cartesianLength(int beamCount);

    // Fills scan with beamCount beams. A telegram shorter than its layout, or a
    // beam count outside 0..65535, is refused (false, scan left untouched): it is
    // skipped, never read past its end. Polar beams get their range and a clear
    // object flag; cartesian beams get x in the first and y in the second word.
    static bool parse(const char *text, int length, int beamCount, bool cartesian, ScanData &scan);
    static bool parse(const QByteArray &text, int beamCount, bool cartesian, ScanData &scan);
    static bool parsePolar(const char *text, int length, int beamCount, ScanData &scan);
    static bool parseCartesian(const char *text, int length, int beamCount, ScanData &scan);
};

} // namespace Leuze::ROD4
