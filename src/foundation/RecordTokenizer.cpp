/*
 * Splits record lines into tab-separated views and converts tokens to numbers; the integer and
 * reading conversions delegate to RecordNumbers, so the fast readers and this class give the same
 * results.
 */
#include "foundation/RecordTokenizer.h"

#include "foundation/RecordNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

static_assert(RecordTokenizer::MaxReading == RecordNumbers::MaxReading);

QList<QByteArrayView> RecordTokenizer::tokenise(QByteArrayView line)
{
    QList<QByteArrayView> tokens;
    tokens.reserve(line.count('\t') + 1);
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '\t') {
            tokens.append(line.sliced(start, i - start));
            start = i + 1;
        }
    }
    // The text after the last tab is always added: "a\tb\t" gives "a", "b" and "", and an empty
    // line gives one empty token.
    tokens.append(line.sliced(start));
    return tokens;
}

int RecordTokenizer::toInt(QByteArrayView token)
{
    return RecordNumbers::toInt(token);
}

double RecordTokenizer::toDouble(QByteArrayView token)
{
    // strtod needs a terminated buffer; tokens are short, copy to the stack.
    if (token.isEmpty())
        return 0.0;
    char buffer[64];
    const qsizetype len = qMin<qsizetype>(token.size(), sizeof(buffer) - 1);
    // A token of 64 or more characters would not fit the buffer with its terminator, so it is
    // copied whole.
    if (token.size() > len) {
        const std::string copy(token.data(), token.size());
        return std::strtod(copy.c_str(), nullptr);
    }
    std::memcpy(buffer, token.data(), len);
    buffer[len] = '\0';
    return std::strtod(buffer, nullptr);
}

int RecordTokenizer::truncToInt(double value)
{
    return RecordNumbers::truncToInt(value);
}

int RecordTokenizer::toReading(QByteArrayView token)
{
    return RecordNumbers::toReading(token);
}

int RecordTokenizer::toReading(double value)
{
    return RecordNumbers::toReading(value);
}

QByteArrayView RecordTokenizer::chompLine(QByteArrayView line)
{
    // Any trailing run of CR and LF is removed: "x\r\n" and "x\n\r" both give "x".
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    return line;
}
