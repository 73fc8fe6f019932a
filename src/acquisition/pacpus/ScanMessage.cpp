/*
 * Holds one CoLa-A telegram with its tokens split at single spaces. decodeScan clears the decoded
 * state, then walks the tokens: the fixed header positions, the encoder block, and the channel
 * blocks. It stores the start angle, the angle step and the values of each known channel. Names,
 * scale, angles and counts are read as hexadecimal through hexToken.
 */
#include "acquisition/pacpus/ScanMessage.h"

#include <utility>

// m_bytes is declared before m_tokens, so it is filled before the split reads it.
ScanMessage::ScanMessage(QByteArray bytes)
    : m_bytes(std::move(bytes))
    , m_tokens(m_bytes.split(' '))
{ }

// An index out of range gives an empty array, which hexValue reads as 0.
QByteArray ScanMessage::token(qsizetype index) const
{
    return index >= 0 && index < m_tokens.size() ? m_tokens.at(index) : QByteArray();
}

bool ScanMessage::isAnswerOrEvent() const
{
    return m_bytes.startsWith("\x02sRA") || m_bytes.startsWith("\x02sSN");
}

std::uint32_t ScanMessage::hexValue(QByteArrayView token)
{
    std::uint32_t value = 0;
    // Example: "1A" gives 26. Lowercase letters are skipped, so "1a" gives 1.
    for (const char c : token) {
        if (c >= '0' && c <= '9')
            value = (value << 4) + std::uint32_t(c - '0');
        else if (c >= 'A' && c <= 'F')
            value = (value << 4) + std::uint32_t(c - 'A' + 10);
    }
    return value;
}

std::uint32_t ScanMessage::hexToken(qsizetype index) const
{
    return hexValue(token(index));
}

const char *ScanMessage::channelName(Channel channel)
{
    static const char *const names[ChannelCount]
        = { "DIST1", "DIST2", "DIST3", "DIST4", "DIST5", "RSSI1", "RSSI2" };
    return names[channel];
}

bool ScanMessage::decodeScan(QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    m_present.fill(false);
    for (auto &values : m_values)
        values.clear();
    m_saturated = 0;

    const qint64 tokenCount = m_tokens.size();
    // Tokens up to index 19 are read, so at least 20 are needed.
    if (tokenCount <= 19)
        return fail(QStringLiteral("scan header of %1 tokens").arg(tokenCount));
    m_token16 = hexToken(16);
    const qint64 encoders = hexToken(18);
    // Each encoder takes two tokens. Example: 1 encoder puts the channel count at token 21.
    const qint64 channelCountAt = 19 + 2 * encoders;
    if (channelCountAt >= tokenCount)
        return fail(QStringLiteral("%1 encoders in %2 tokens").arg(encoders).arg(tokenCount));
    const qint64 channels = hexToken(channelCountAt);
    qint64 b = channelCountAt + 1;
    for (qint64 j = 0; j < channels; ++j) {
        // Name, scale, offset, start angle, step and count come before the values.
        if (b + 5 >= tokenCount)
            return fail(QStringLiteral("channel %1 of %2 cut short").arg(j).arg(channels));
        const qint64 count = hexToken(b + 5);
        // Example: with 100 tokens and b + 6 = 40, a count of 61 is refused.
        if (count > tokenCount - (b + 6))
            return fail(QStringLiteral("channel %1 announces %2 values, %3 tokens are left")
                            .arg(j)
                            .arg(count)
                            .arg(tokenCount - (b + 6)));
        // Only a scale token of exactly "40000000" doubles the values; any other scale leaves them
        // unchanged.
        const bool doubled = token(b + 1) == "40000000";
        const QByteArray name = token(b);
        int slot = -1;
        for (int c = 0; c < ChannelCount; ++c) {
            if (name == channelName(Channel(c)))
                slot = c;
        }
        // The first channel sets the angles; a later DIST1 overwrites them.
        if (j == 0 || slot == DIST1) {
            m_startAngle = hexToken(b + 3);
            m_angleStep = hexToken(b + 4);
        }
        if (slot >= 0) {
            auto &values = m_values[size_t(slot)];
            values.resize(size_t(count));
            for (qint64 v = 0; v < count; ++v) {
                // Held in 64 bits so that doubling a 32-bit value cannot overflow before the limit
                // check. Example: 0x9000 doubled is 0x12000, which is limited to 0xFFFF.
                std::uint64_t value = hexToken(b + 6 + v);
                if (doubled)
                    value *= 2;
                // A value that no 16-bit word holds is limited, not wrapped.
                if (value > 0xFFFF) {
                    value = 0xFFFF;
                    ++m_saturated;
                }
                values[size_t(v)] = std::uint16_t(value);
            }
            m_present[size_t(slot)] = true;
        }
        // An unknown channel is skipped by its count, and so is a known one. A failure in a later
        // channel keeps the channels already stored.
        b += 6 + count;
    }
    return true;
}
