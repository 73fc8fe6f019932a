#pragma once

#include "foundation/ScannerGeometry.h"

#include <QByteArrayView>
#include <QString>

class RecordFile;
struct Passage;

// Reads one side record back into the passage: the header and background go to
// the scanner of the side the header names, every frame line is converted and
// appended to the list of its own side, and the side's speed, the front
// distance range and the outer-edge average are taken along the way.
class ScanRecordReader
{
public:
    struct Result {
        bool ok = false;
        bool headerLeft = false;
    };

    static Result ReadScanRecord(Passage &passage, ScannerGeometry &leftScanner,
        ScannerGeometry &rightScanner, const QString &path);
    // The same for a record already in memory.
    static Result ReadScanRecordLines(Passage &passage, ScannerGeometry &leftScanner,
        ScannerGeometry &rightScanner, const RecordFile &file);
    // The same for the bytes of a record file.
    static Result ReadScanRecordBytes(Passage &passage, ScannerGeometry &leftScanner,
        ScannerGeometry &rightScanner, QByteArrayView bytes);
};
