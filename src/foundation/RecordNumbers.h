#pragma once

#include <QByteArrayView>

#include <algorithm>
#include <cmath>
#include <limits>

// The number conversions of record files, inline for the readers that convert
// hundreds of thousands of tokens (RecordTokenizer offers the same to everyone else).
// Numbers are read from their leading characters the way the C library's atoi does:
// what does not parse reads as 0.
class RecordNumbers
{
public:
    static constexpr int MaxReading = 10000000;

    static int toInt(QByteArrayView token)
    {
        const char *c = token.data();
        const char *const end = c + token.size();
        while (c < end && (*c == ' ' || (*c >= '\t' && *c <= '\r')))
            ++c;
        bool negative = false;
        if (c < end && (*c == '+' || *c == '-')) {
            negative = *c == '-';
            ++c;
        }
        constexpr long long Saturated = std::numeric_limits<int>::max() + 1LL;
        long long value = 0;
        for (; c < end && *c >= '0' && *c <= '9'; ++c) {
            value = value * 10 + (*c - '0');
            if (value > Saturated)
                value = Saturated; // saturate, never overflow
        }
        if (negative)
            value = -value;
        if (value > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
        return static_cast<int>(value);
    }

    // Truncation towards zero; NaN gives 0, values beyond the int range are clamped.
    static int truncToInt(double value)
    {
        if (std::isnan(value))
            return 0;
        if (value >= static_cast<double>(std::numeric_limits<int>::max()))
            return std::numeric_limits<int>::max();
        if (value <= static_cast<double>(std::numeric_limits<int>::min()))
            return std::numeric_limits<int>::min();
        return static_cast<int>(value);
    }

    // A length read from a record, limited to +-10 km.
    static int toReading(QByteArrayView token)
    {
        return std::clamp(toInt(token), -MaxReading, MaxReading);
    }
    static int toReading(double value)
    {
        return std::clamp(truncToInt(value), -MaxReading, MaxReading);
    }
};
