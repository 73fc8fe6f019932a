#include "foundation/RecordTokenizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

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
    tokens.append(line.sliced(start));
    return tokens;
}

int RecordTokenizer::toInt(QByteArrayView token)
{
    qsizetype i = 0;
    const qsizetype n = token.size();
    while (i < n && (token[i] == ' ' || (token[i] >= '\t' && token[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < n && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < n && token[i] >= '0' && token[i] <= '9'; ++i) {
        value = value * 10 + (token[i] - '0');
        if (value > std::numeric_limits<int>::max() + 1LL)
            value = std::numeric_limits<int>::max() + 1LL; // saturate, never overflow
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

double RecordTokenizer::toDouble(QByteArrayView token)
{
    // strtod needs a terminated buffer; tokens are short, copy to the stack.
    if (token.isEmpty())
        return 0.0;
    char buffer[64];
    const qsizetype len = qMin<qsizetype>(token.size(), sizeof(buffer) - 1);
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
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

int RecordTokenizer::toReading(QByteArrayView token)
{
    return std::clamp(toInt(token), -MaxReading, MaxReading);
}

int RecordTokenizer::toReading(double value)
{
    return std::clamp(truncToInt(value), -MaxReading, MaxReading);
}

QByteArrayView RecordTokenizer::chompLine(QByteArrayView line)
{
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    return line;
}
