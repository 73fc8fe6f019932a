/*
 * Turns the text of a scanner measurement telegram into a ScanData. parse() picks the polar or
 * cartesian reader. Each reader first checks the length and beam count with fits(), so a refused
 * telegram leaves scan as it was. It then calls parseHeader, which resets scan to one segment of
 * beamCount default beams, and fills each beam from fixed-width fields read by fieldValue.
 */
#include "acquisition/leuze/ScanTelegram.h"

#include <limits>

namespace Leuze::ROD4 {

namespace {

// Ten characters of scan number, a separator, three of header value and a separator, so the beams
// start at offset 15.
constexpr int HeaderLength = 15;
// Each width counts the beam's trailing separator: polar is 5 + 1, cartesian is 6 + 1 + 6 + 1.
constexpr int PolarBeamLength = 6;
constexpr int CartesianBeamLength = 14;

// atoi over at most `width` characters: leading blanks, an optional sign, then
// digits; a NUL ends the field early. Results wrap like the integer they go to.
long long fieldValue(const char *field, int width)
{
    int i = 0;
    while (i < width
        && (field[i] == ' ' || field[i] == '\t' || field[i] == '\n' || field[i] == '\v'
            || field[i] == '\f' || field[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < width && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    // At most `width` digits are read, and every caller uses 10 or fewer, so the long long
    // accumulator cannot overflow. Example: "  -12" with width 5 skips two blanks, sets negative
    // and gives -12.
    long long value = 0;
    for (; i < width && field[i] >= '0' && field[i] <= '9'; ++i)
        value = value * 10 + (field[i] - '0');
    return negative ? -value : value;
}

// The final beam's separator is not required, hence the -1. Example: 3 polar beams need 15 + 18 -
// 1 = 32 characters. The 65535 cap keeps beamLength * beamCount far inside int.
bool fits(int length, int beamCount, int beamLength)
{
    if (beamCount < 0 || beamCount > std::numeric_limits<quint16>::max() || length < 0)
        return false;
    return length >= HeaderLength + beamLength * beamCount - 1;
}

void parseHeader(const char *text, int beamCount, ScanData &scan)
{
    // Ten digits can exceed 32 bits. The value goes through quint32, so it wraps modulo 2^32
    // before becoming an int.
    scan.scanNumber = int(quint32(fieldValue(text, 10)));
    scan.segmentCount = 1;
    scan.segments.assign(1, ScanSegment {});
    ScanSegment &segment = scan.segment();
    // Going through quint16 keeps a signed field's bits: "-1" becomes 0xFFFF and then -1.
    segment.header = qint16(quint16(fieldValue(text + 11, 3)));
    segment.beamCount = quint16(beamCount);
    segment.beams.assign(std::size_t(beamCount), BeamData {});
}

} // namespace

// This is the minimum that fits() demands; 0 beams give 14.
int ScanTelegram::polarLength(int beamCount)
{
    return HeaderLength + PolarBeamLength * beamCount - 1;
}

int ScanTelegram::cartesianLength(int beamCount)
{
    return HeaderLength + CartesianBeamLength * beamCount - 1;
}

bool ScanTelegram::parse(
    const char *text, int length, int beamCount, bool cartesian, ScanData &scan)
{
    // The same checks and header handling apply to both layouts; only the per-beam fields differ.
    return cartesian ? parseCartesian(text, length, beamCount, scan)
                     : parsePolar(text, length, beamCount, scan);
}

bool ScanTelegram::parse(const QByteArray &text, int beamCount, bool cartesian, ScanData &scan)
{
    // The size is passed explicitly, so the text need not be NUL-terminated.
    return parse(text.constData(), int(text.size()), beamCount, cartesian, scan);
}

bool ScanTelegram::parsePolar(const char *text, int length, int beamCount, ScanData &scan)
{
    // The header alone needs 14 characters even for an empty window.
    if (!text || !fits(length, beamCount, PolarBeamLength) || length < HeaderLength - 1)
        return false;
    parseHeader(text, beamCount, scan);
    for (int i = 0; i < beamCount; ++i) {
        BeamData &beam = scan.beams()[std::size_t(i)];
        // Values outside 0..65535 wrap in the quint16 cast.
        beam.range = quint16(fieldValue(text + HeaderLength + PolarBeamLength * i, 5));
        // The beam is fresh from parseHeader, so this leaves second at 0.
        beam.setObjectFlag(false);
    }
    return true;
}

bool ScanTelegram::parseCartesian(const char *text, int length, int beamCount, ScanData &scan)
{
    if (!text || !fits(length, beamCount, CartesianBeamLength) || length < HeaderLength - 1)
        return false;
    parseHeader(text, beamCount, scan);
    for (int i = 0; i < beamCount; ++i) {
        BeamData &beam = scan.beams()[std::size_t(i)];
        const char *field = text + HeaderLength + CartesianBeamLength * i;
        // Signed values are stored as two's complement and read back with cartesianX/cartesianY.
        // Example: "  -120" becomes 0xFF88, which reads back as -120.
        beam.range = quint16(fieldValue(field, 6));
        beam.second = quint16(fieldValue(field + 7, 6));
    }
    return true;
}

} // namespace Leuze::ROD4
