#pragma once

#include "foundation/RecordNumbers.h"

#include <QByteArrayView>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

    // Every token left that a tab ends, read as a length the way
    // RecordNumbers::toReading reads it, into out, which has room for one per
    // character left; the token after the last tab is taken without a value.
    // Returns how many were read. For the long runs of beam readings: the tabs
    // are found many characters at a time and each token is read on its own.
    qsizetype takeTabbedReadings(int *out)
    {
        if (m_done)
            return 0;
        const char *start = m_next;
        const char *c = m_next;
        qsizetype count = 0;
#ifdef __SSE2__
        // The tabs of 64 characters as one mask: one loop end per 64 characters.
        const __m128i tab = _mm_set1_epi8('\t');
        const auto tabsOf16 = [&](const char *at) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
            return std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, tab))));
        };
        for (; m_end - c >= 64; c += 64) {
            std::uint64_t tabs = tabsOf16(c) | tabsOf16(c + 16) << 16 | tabsOf16(c + 32) << 32
                | tabsOf16(c + 48) << 48;
            while (tabs != 0) {
                const char *end = c + std::countr_zero(tabs);
                tabs &= tabs - 1;
                out[count++] = readingOf(start, end);
                start = end + 1;
            }
        }
        for (; m_end - c >= 16; c += 16) {
            auto tabs = tabsOf16(c);
            while (tabs != 0) {
                const char *end = c + std::countr_zero(tabs);
                tabs &= tabs - 1;
                out[count++] = readingOf(start, end);
                start = end + 1;
            }
        }
#endif
        for (;;) {
            const auto *end = static_cast<const char *>(
                c == m_end ? nullptr : std::memchr(c, '\t', size_t(m_end - c)));
            if (!end)
                break;
            out[count++] = readingOf(start, end);
            start = c = end + 1;
        }
        m_next = m_end;
        m_done = true;
        return count;
    }

    // Characters not taken yet.
    qsizetype left() const
    {
        return m_end - m_next;
    }

private:
    // The token [start, end) read as a length. A token of one to seven digits
    // with eight characters of the line from its start is read eight characters
    // at a time.
    int readingOf(const char *start, const char *end) const
    {
        const qsizetype length = end - start;
        if constexpr (std::endian::native == std::endian::little) {
            if (length > 0 && length < 8 && m_end - start >= 8) {
                std::uint64_t word;
                std::memcpy(&word, start, 8);
                // Digits become 0 to 9; the lowest byte that is not a digit
                // marks the end of the digits.
                const std::uint64_t digits = word ^ 0x3030303030303030ULL;
                const std::uint64_t notDigit = (digits & 0xF0F0F0F0F0F0F0F0ULL)
                    | ((digits + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL);
                if (std::countr_zero(notDigit) / 8 >= length) {
                    // The digits moved to the top, zeros before them, then
                    // combined in pairs, fours and eights.
                    std::uint64_t number = digits << (8 * (8 - length));
                    number = (number * 10 + (number >> 8)) & 0x00FF00FF00FF00FFULL;
                    number = (number * 100 + (number >> 16)) & 0x0000FFFF0000FFFFULL;
                    number = (number * 10000 + (number >> 32)) & 0xFFFFFFFFULL;
                    return std::min(int(number), RecordNumbers::MaxReading);
                }
            }
        }
        return RecordNumbers::toReading(QByteArrayView(start, length));
    }

    const char *m_next;
    const char *m_end;
    bool m_done = false;
};
