/*
 * Writes a passage's record file as tab-separated text lines through one QFile that open replaces
 * and close or the destructor ends. Each write method formats its fields, appends beam values each
 * followed by a tab, and hands the line to writeLine, which adds the line feed; every write is
 * dropped silently while no file is open.
 */
#include "foundation/RecordWriter.h"

#include "foundation/LoggingCategories.h"

#include <QDir>
#include <QFileInfo>

RecordWriter::~RecordWriter()
{
    close();
}

bool RecordWriter::open(const QString &path)
{
    // Closing first lets one writer be reused for the next passage's file.
    close();
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        qCWarning(lcRecordFiles) << "cannot create folder for" << path;
        return false;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcRecordFiles) << "cannot open record file" << path << m_file.errorString();
        return false;
    }
    return true;
}

bool RecordWriter::isOpen() const
{
    return m_file.isOpen();
}

void RecordWriter::close()
{
    if (m_file.isOpen())
        m_file.close();
}

void RecordWriter::writeSideHeader(const ScannerGeometry &g)
{
    // Field order: side flag (1 left, 0 right), first beam, last beam, offset, height, rotation.
    writeLine(QByteArray::number(g.isLeft ? 1 : 0) + '\t' + QByteArray::number(g.firstBeam) + '\t'
        + QByteArray::number(g.lastBeam) + '\t' + QByteArray::number(g.offset) + '\t'
        + QByteArray::number(g.height) + '\t' + QByteArray::number(g.rotation));
}

void RecordWriter::writeFrontHeader(int firstBeam, int lastBeam, int height)
{
    writeLine(QByteArray::number(firstBeam) + '\t' + QByteArray::number(lastBeam) + '\t'
        + QByteArray::number(height));
}

void RecordWriter::writeBeamLine(std::span<const int> beams)
{
    QByteArray line;
    appendBeams(line, beams);
    writeLine(line);
}

void RecordWriter::writeSideFrame(bool left, double time, int distance, std::span<const int> beams)
{
    // The frame line ends with the tab after the last beam, so a tokenising reader sees one empty
    // token after it.
    QByteArray line = QByteArray::number(left ? 1 : 0) + '\t' + formatTime(time) + '\t'
        + QByteArray::number(distance) + '\t';
    appendBeams(line, beams);
    writeLine(line);
}

void RecordWriter::writeFrontFrame(double time, int distance, std::span<const int> beams)
{
    QByteArray line = formatTime(time) + '\t' + QByteArray::number(distance) + '\t';
    appendBeams(line, beams);
    writeLine(line);
}

void RecordWriter::writePinLine(double time, int distance, const QByteArray &beamStates)
{
    writeLine(formatTime(time) + '\t' + QByteArray::number(distance) + '\t' + beamStates);
}

void RecordWriter::writeRaw(const QByteArray &text)
{
    if (m_file.isOpen())
        m_file.write(text);
}

QByteArray RecordWriter::formatTime(double seconds)
{
    // Three fixed decimals: 12.3456 s is written as 12.346.
    return QByteArray::number(seconds, 'f', 3);
}

void RecordWriter::appendBeams(QByteArray &line, std::span<const int> beams)
{
    // Six bytes per beam fit a five-digit value and its tab; longer values still append, only with
    // reallocation.
    line.reserve(line.size() + qsizetype(beams.size()) * 6);
    for (int v : beams) {
        line += QByteArray::number(v);
        line += '\t';
    }
}

void RecordWriter::writeLine(const QByteArray &line)
{
    if (!m_file.isOpen())
        return;
    m_file.write(line);
    m_file.write("\n", 1);
}
