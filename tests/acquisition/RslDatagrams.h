#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <vector>

// RSL 430 measurement datagrams as the scanner sends them (little-endian
// 20-byte header, then the 16-bit values).
namespace RslDatagrams {

inline QByteArray datagram(std::uint16_t type, std::uint16_t fragment, std::uint32_t scan,
    const std::vector<std::uint16_t> &values, qint64 announcedTotal = -1)
{
    QByteArray bytes(20 + 2 * qsizetype(values.size()), '\0');
    char *p = bytes.data();
    const quint32 total = quint32(announcedTotal >= 0 ? announcedTotal : bytes.size());
    qToLittleEndian<quint32>(total, p);
    p[4] = 8;
    qToLittleEndian<quint16>(0xFEAF, p + 6);
    qToLittleEndian<quint16>(type, p + 12);
    qToLittleEndian<quint16>(fragment, p + 14);
    qToLittleEndian<quint32>(scan, p + 16);
    for (size_t i = 0; i < values.size(); ++i)
        qToLittleEndian<quint16>(values[i], p + 20 + 2 * i);
    return bytes;
}

// The two type-6 fragments of one 901-value scan.
inline QByteArray fragment0(std::uint32_t scan, const std::vector<std::uint16_t> &scanValues)
{
    return datagram(6, 0, scan, { scanValues.begin(), scanValues.begin() + 490 });
}

inline QByteArray fragment1(std::uint32_t scan, const std::vector<std::uint16_t> &scanValues)
{
    return datagram(6, 1, scan, { scanValues.begin() + 490, scanValues.begin() + 901 });
}

} // namespace RslDatagrams
