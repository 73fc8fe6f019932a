#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// One CoLa-A telegram of a SICK scanner, STX through ETX, with its
// space-separated tokens and, for a scan-data telegram, the decoded 16-bit
// channels DIST1-DIST5, RSSI1 and RSSI2.
class ScanMessage
{
public:
    enum Channel { DIST1, DIST2, DIST3, DIST4, DIST5, RSSI1, RSSI2, ChannelCount };
    static constexpr char STX = 0x02;
    static constexpr char ETX = 0x03;

    explicit ScanMessage(QByteArray bytes);

    const QByteArray &bytes() const { return m_bytes; }
    qsizetype length() const { return m_bytes.size(); }
    const QList<QByteArray> &tokens() const { return m_tokens; }
    QByteArray token(qsizetype index) const;

    // An answer ("sRA") or event ("sSN"); other telegrams are never examined.
    bool isAnswerOrEvent() const;

    // Reads a token as hexadecimal: digits 0-9 and A-F shift a 32-bit
    // accumulator by 4 bits; every other character is skipped.
    static std::uint32_t hexValue(QByteArrayView token);
    std::uint32_t hexToken(qsizetype index) const;

    // Decodes a scan-data telegram; false, with the reason, when its tokens
    // do not hold what their counts announce.
    bool decodeScan(QString *error = nullptr);

    std::uint32_t token16() const { return m_token16; }
    std::uint32_t startAngle() const { return m_startAngle; }
    std::uint32_t angleStep() const { return m_angleStep; }
    bool hasChannel(Channel channel) const { return m_present[channel]; }
    const std::vector<std::uint16_t> &values(Channel channel) const { return m_values[channel]; }
    int valueCount(Channel channel) const { return int(m_values[channel].size()); }
    // Values that did not fit 16 bits and were limited to 0xFFFF.
    int saturatedValues() const { return m_saturated; }
    static const char *channelName(Channel channel);

private:
    QByteArray m_bytes;
    QList<QByteArray> m_tokens;
    std::uint32_t m_token16 = 0;
    std::uint32_t m_startAngle = 0;
    std::uint32_t m_angleStep = 0;
    std::array<bool, ChannelCount> m_present {};
    std::array<std::vector<std::uint16_t>, ChannelCount> m_values;
    int m_saturated = 0;
};
