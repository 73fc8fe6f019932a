#pragma once

#include <QtGlobal>

#include <vector>

namespace Leuze::ROD4 {

// One decoded binary telegram of the scanner.
struct BinaryTelegram {
    quint8 type = 0; // 0x14, 0x23, 0x53 or 0x54
    quint8 status[3] = { 0, 0, 0 };
    int statusCount = 0; // status bytes present, 1..3
    quint8 checksum = 0;
    quint32 scanNumber = 0; // measurement telegrams
    quint8 dataByte = 0; // measurement telegrams
    quint16 startIndex = 0; // measurement telegrams
    quint16 stopIndex = 0; // measurement telegrams
    qint16 valueCount = 0;
    std::vector<quint16> values;
};

} // namespace Leuze::ROD4
