#pragma once

#include "foundation/RecordNumbers.h"

#include <QByteArrayView>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

// Walks the tab-separated tokens of one record line in order without building a
// list (frame lines hold hundreds of them). The text after the last tab is one
// more token, empty when the line ends with a tab.
class RecordLineCursor
{
public:
    explicit RecordLineCursor(QByteArrayView line)
        : m_next(line.data())
        , m_end(line.data() + line.size())
    { }

    // False once the token after the last tab has been taken.
    bool hasNext() const { return !m_done; }

    QByteArrayView next()
    {
        const char *start = m_next;
        const auto *tab = static_cast<const char *>(
            m_next == m_end ? nullptr : std::memchr(m_next, '\t', size_t(m_end - m_next)));
        if (!tab) {
            m_next = m_end;
            m_done = true;
            return QByteArrayView(start, m_end - start);
        }
        m_next = tab + 1;
        return QByteArrayView(start, tab - start);
    }

    // The next token read as a length the way RecordNumbers::toReading reads it,
    // in one pass over its characters, for the long runs of beam readings. Only
    // a token that a tab ends is converted: the token after the last tab is
    // taken without a value and the call returns false.
    bool nextTabbedReading(int &value)
    {
        if (nextPlainReading(value))
            return true;
        const char *c = m_next;
        const char *const end = m_end;
        // Leading white space (a tab ends the token, it is never skipped).
        while (c < end && (*c == ' ' || (*c > '\t' && *c <= '\r')))
            ++c;
        bool negative = false;
        if (c < end && (*c == '+' || *c == '-')) {
            negative = *c == '-';
            ++c;
        }
        // Any magnitude above the limit reads as the limit: stop counting there.
        constexpr int Beyond = RecordNumbers::MaxReading + 1;
        int magnitude = 0;
        for (; c < end && unsigned(*c - '0') < 10u; ++c) {
            magnitude = magnitude * 10 + (*c - '0');
            if (magnitude > Beyond)
                magnitude = Beyond;
        }
        if (c == end || *c != '\t') {
            c = static_cast<const char *>(
                c == end ? nullptr : std::memchr(c, '\t', size_t(end - c)));
            if (!c) {
                m_next = m_end;
                m_done = true;
                return false;
            }
        }
        m_next = c + 1;
        value = negative ? std::max(-magnitude, -RecordNumbers::MaxReading)
                         : std::min(magnitude, RecordNumbers::MaxReading);
        return true;
    }

private:
    // The common token of one to seven digits and its tab, read eight characters
    // at a time; false, and nothing taken, for anything else.
    bool nextPlainReading(int &value)
    {
        if (m_end - m_next < 8)
            return false;
        std::uint64_t word;
        std::memcpy(&word, m_next, 8);
        if constexpr (std::endian::native != std::endian::little)
            return false;
        // Digits become 0 to 9; the lowest byte that is not a digit marks the end.
        const std::uint64_t digits = word ^ 0x3030303030303030ULL;
        const std::uint64_t notDigit = (digits & 0xF0F0F0F0F0F0F0F0ULL)
            | ((digits + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL);
        if (notDigit == 0)
            return false;
        const int count = std::countr_zero(notDigit) / 8;
        if (count == 0 || m_next[count] != '\t')
            return false;
        // The digits moved to the top, zeros before them, then combined in pairs,
        // fours and eights.
        std::uint64_t number = digits << (8 * (8 - count));
        number = (number * 10 + (number >> 8)) & 0x00FF00FF00FF00FFULL;
        number = (number * 100 + (number >> 16)) & 0x0000FFFF0000FFFFULL;
        number = (number * 10000 + (number >> 32)) & 0xFFFFFFFFULL;
        value = std::min(int(number), RecordNumbers::MaxReading);
        m_next += count + 1;
        return true;
    }

    const char *m_next;
    const char *m_end;
    bool m_done = false;
};
