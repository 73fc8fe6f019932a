/*
 * Saves and restores a scanner's background: the beam window on the first line, and the background
 * distance of each beam in the window on the second. write goes through RecordWriter, and read
 * goes through RecordFile and RecordTokenizer. read rewrites the geometry's window, beam count,
 * background and validity flag.
 */
#include "foundation/BackgroundFile.h"

#include "foundation/LoggingCategories.h"
#include "foundation/RecordFile.h"
#include "foundation/RecordTokenizer.h"
#include "foundation/RecordWriter.h"

bool BackgroundFile::write(const QString &path, const ScannerGeometry &g)
{
    RecordWriter writer;
    if (!writer.open(path))
        return false;
    // The header is the first and last beam, separated by a tab.
    writer.writeRaw(QByteArray::number(g.firstBeam) + '\t' + QByteArray::number(g.lastBeam) + '\n');
    writer.writeBeamLine(g.background);
    return true;
}

bool BackgroundFile::read(const QString &path, ScannerGeometry &g)
{
    RecordFile file;
    if (!file.open(path)) {
        qCWarning(lcRecordFiles) << "can not open the bkg file" << path;
        g.backgroundValid = false;
        return false;
    }
    const auto &lines = file.lines();
    const auto header = RecordTokenizer::tokenise(lines.value(0));
    g.firstBeam = RecordTokenizer::toReading(RecordTokenizer::toDouble(header.value(0)));
    g.lastBeam = RecordTokenizer::toReading(RecordTokenizer::toDouble(header.value(1)));
    // A last beam below the first gives zero beams rather than a negative count; first 10 and last
    // 250 give 240.
    g.beamCount = qMax(0, g.lastBeam - g.firstBeam);
    // A beam count beyond the scanner's beams is a broken file, not a background.
    g.beamCount = qMin(g.beamCount, 529);
    g.background.assign(g.beamCount, 0);
    const auto values = RecordTokenizer::tokenise(lines.value(1));
    // If the second line has too few values, the remaining beams stay 0; extra values are ignored.
    for (int i = 0; i < g.beamCount && i < values.size(); ++i)
        g.background[i] = RecordTokenizer::toReading(RecordTokenizer::toDouble(values[i]));
    // The background is marked valid whenever the file opened, whatever its lines held.
    g.backgroundValid = true;
    return true;
}
