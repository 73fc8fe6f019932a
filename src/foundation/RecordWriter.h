#pragma once

#include "foundation/ScannerGeometry.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <span>

// Writes one record file of a passage: side, front or light-curtain record.
// Fields are separated by tabs, every beam value is followed by a tab, lines end
// with a line feed. Missing folders on the way to the file are created so a
// passage is never lost for want of a directory.
class RecordWriter
{
public:
    RecordWriter() = default;
    ~RecordWriter();
    RecordWriter(const RecordWriter &) = delete;
    RecordWriter &operator=(const RecordWriter &) = delete;

    // Opens (truncating) the file; an open file is closed first.
    bool open(const QString &path);
    bool isOpen() const;
    void close();

    void writeSideHeader(const ScannerGeometry &geometry);
    void writeFrontHeader(int firstBeam, int lastBeam, int height);
    void writeBeamLine(std::span<const int> beams);
    void writeSideFrame(bool left, double time, int distance, std::span<const int> beams);
    void writeFrontFrame(double time, int distance, std::span<const int> beams);
    void writePinLine(double time, int distance, const QByteArray &beamStates);
    // Appends raw text (the window's axle block and summary line).
    void writeRaw(const QByteArray &text);

    // Times keep millisecond resolution however long the station has run.
    static QByteArray formatTime(double seconds);

private:
    void appendBeams(QByteArray &line, std::span<const int> beams);
    void writeLine(const QByteArray &line);

    QFile m_file;
};
