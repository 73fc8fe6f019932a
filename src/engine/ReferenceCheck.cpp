/*
 * Turns a reference vehicle's passes into figures for each dimension and each certified axle
 * distance, and writes them out as JSON or as a text table. evaluate sorts the passes into counted
 * and not counted, gathers each dimension's values, and records which counted passes gave no axle
 * value. It then hands each list to figures, which computes the errors, the spread and the two
 * limit checks. toJson and toText read the Result back, using valuesByPass and errorsByPass to put
 * the missing passes back in place.
 */
#include "engine/ReferenceCheck.h"

#include "foundation/JsonText.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numeric>

// The percentage is taken of the certified value's magnitude. With the defaults, a 12000 mm length
// gets max(50, 120) = 120 mm, and a 1800 mm width gets max(50, 18) = 50 mm.
double ReferenceCheck::Limit::limitFor(double certified) const
{
    return std::max(allowance, percent / 100.0 * std::fabs(certified));
}

// With no values only the name, the certified value and the limit are set, and both checks stay
// false, so pass() is false. Example with certified 12000 and limit 120: values 12010, 11990 and
// 12030 give errors 10, -10 and 30, a mean error of 10, a largest error of 30 and a range of 40.
// Around the mean of 12010 the sample deviation is sqrt(800 / 2) = 20, and both checks hold.
ReferenceCheck::Figures ReferenceCheck::figures(
    const QString &name, double certified, const Limit &limit, const std::vector<double> &values)
{
    Figures f;
    f.name = name;
    f.certified = certified;
    f.limit = limit.limitFor(certified);
    f.values = values;
    if (values.empty())
        return f;
    for (double v : values)
        f.errors.push_back(v - certified);
    const double n = double(values.size());
    f.meanError = std::accumulate(f.errors.begin(), f.errors.end(), 0.0) / n;
    // Compares magnitudes but keeps the sign. On a tie such as -30 and 30, the earlier pass's
    // error is kept, because max_element returns the first largest element.
    f.largestError = *std::max_element(f.errors.begin(), f.errors.end(),
        [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    f.range = *high - *low;
    // With one value the divisor n - 1 would be 0, so the deviation stays 0.
    if (values.size() > 1) {
        const double mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
        double squares = 0;
        for (double v : values)
            squares += (v - mean) * (v - mean);
        f.standardDeviation = std::sqrt(squares / (n - 1));
    }
    f.errorsWithinLimit = std::fabs(f.largestError) <= f.limit;
    f.repeatabilityWithinLimit = f.range <= f.limit;
    return f;
}

namespace {

// Values in the order of the counted passes, empty at the missing ones.
std::vector<std::optional<double>> byPass(
    const std::vector<double> &present, const std::vector<int> &missing)
{
    // missing holds positions among the counted passes, and present holds the other counted
    // passes' values in order. Each position that is not missing takes the next present value.
    // Example: present {12010, 12030} with missing {1} gives {12010, empty, 12030}.
    std::vector<std::optional<double>> all;
    auto next = present.begin();
    const size_t count = present.size() + missing.size();
    for (size_t k = 0; k < count; ++k) {
        if (std::find(missing.begin(), missing.end(), int(k)) != missing.end())
            all.push_back(std::nullopt);
        else if (next != present.end())
            all.push_back(*next++);
    }
    return all;
}

} // namespace

std::vector<std::optional<double>> ReferenceCheck::Figures::valuesByPass() const
{
    return byPass(values, missing);
}

std::vector<std::optional<double>> ReferenceCheck::Figures::errorsByPass() const
{
    return byPass(errors, missing);
}

ReferenceCheck::Result ReferenceCheck::evaluate(const Vehicle &vehicle,
    const std::vector<Pass> &passes, const Limit &length, const Limit &width, const Limit &height,
    const Limit &axles)
{
    Result r;
    std::vector<double> lengths, widths, heights;
    std::vector<std::vector<double>> axleValues(vehicle.axles.size());
    std::vector<std::vector<int>> axlesMissing(vehicle.axles.size());
    for (const Pass &p : passes) {
        if (!p.counts()) {
            ++r.failedPasses;
            continue;
        }
        // The index is taken before the increment, so the first counted pass is 0, the numbering
        // that missing uses.
        const int counted = r.countedPasses++;
        lengths.push_back(p.length);
        widths.push_back(p.width);
        heights.push_back(p.height);
        // Counted only when axle distances are certified, so toText can tell a record without any
        // axles from one lacking single axles.
        if (!vehicle.axles.empty() && !p.axlesRecorded)
            ++r.passesWithoutAxles;
        // Only certified axle distances are checked, and measured ones beyond them are ignored. A
        // certified distance that the pass lacks, or every one when the pass recorded no axles,
        // adds this pass's index to that distance's missing list.
        for (size_t i = 0; i < vehicle.axles.size(); ++i) {
            if (p.axlesRecorded && i < p.axles.size() && p.axles[i])
                axleValues[i].push_back(*p.axles[i]);
            else
                axlesMissing[i].push_back(counted);
        }
    }
    r.dimensions.push_back(figures(QStringLiteral("length"), vehicle.length, length, lengths));
    r.dimensions.push_back(figures(QStringLiteral("width"), vehicle.width, width, widths));
    r.dimensions.push_back(figures(QStringLiteral("height"), vehicle.height, height, heights));
    for (size_t i = 0; i < vehicle.axles.size(); ++i) {
        r.dimensions.push_back(
            figures(QStringLiteral("axle%1").arg(i + 1), vehicle.axles[i], axles, axleValues[i]));
        // figures does not know about the missing passes, so they are set here afterwards. Any
        // entry makes pass() false for that axle distance.
        r.dimensions.back().missing = axlesMissing[i];
    }
    r.pass = r.countedPasses > 0
        && std::all_of(
            r.dimensions.begin(), r.dimensions.end(), [](const Figures &f) { return f.pass(); });
    return r;
}

ReferenceCheck::Result ReferenceCheck::evaluate(
    const Vehicle &vehicle, const std::vector<Pass> &passes)
{
    // The default limits are 1 % of the certified value or 50 mm, whichever is larger, applied
    // everywhere.
    const Limit standard;
    return evaluate(vehicle, passes, standard, standard, standard, standard);
}

namespace {

// The bound below 1e15 keeps the cast to qint64 in range. Other values take the fixed-point form,
// which always prints three places: 12000.5 becomes "12000.500".
QByteArray number(double v)
{
    // Whole millimetres print without a fraction; others with up to 3 places.
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QByteArray::number(qint64(v));
    return QByteArray::number(v, 'f', 3);
}

// A missing value is null.
QByteArray numbers(const std::vector<std::optional<double>> &values)
{
    // Builds a JSON array, e.g. {12010, empty, 12030} becomes [12010,null,12030].
    QByteArrayList list;
    for (const auto &v : values)
        list << (v ? number(*v) : QByteArray("null"));
    return '[' + list.join(',') + ']';
}

} // namespace

// "values" and "errors" follow the counted passes, with null where a pass is missing, while
// "missing" is only their count. "passes" counts the counted passes, and "runs" lists every pass
// given, counted or not, with its axles as measured.
QByteArray ReferenceCheck::toJson(
    const Vehicle &vehicle, const std::vector<Pass> &passes, const Result &result)
{
    QByteArrayList dims;
    for (const Figures &f : result.dimensions) {
        dims << "{\"name\":\"" + f.name.toUtf8() + "\",\"certified\":" + number(f.certified)
                + ",\"limit\":" + number(f.limit) + ",\"values\":" + numbers(f.valuesByPass())
                + ",\"errors\":" + numbers(f.errorsByPass()) + ",\"missing\":"
                + QByteArray::number(qsizetype(f.missing.size())) + ",\"meanerror\":"
                + number(f.meanError) + ",\"largesterror\":" + number(f.largestError)
                + ",\"range\":" + number(f.range) + ",\"stddev\":" + number(f.standardDeviation)
                + ",\"pass\":" + (f.pass() ? "true" : "false") + "}";
    }
    QByteArrayList passList;
    for (const Pass &p : passes) {
        passList << "{\"result\":" + JsonText::quoted(p.result) + ",\"length\":" + number(p.length)
                + ",\"width\":" + number(p.width) + ",\"height\":" + number(p.height)
                + ",\"axles\":" + numbers(p.axles)
                + ",\"axlesrecorded\":" + (p.axlesRecorded ? "true" : "false")
                + ",\"recordprefix\":" + JsonText::quoted(p.recordPrefix)
                + ",\"counted\":" + (p.counts() ? "true" : "false") + "}";
    }
    return "{\"result\":\"" + QByteArray(result.pass ? "pass" : "fail") + "\",\"vehicle\":"
        + JsonText::quoted(vehicle.name) + ",\"passes\":" + QByteArray::number(result.countedPasses)
        + ",\"failedpasses\":" + QByteArray::number(result.failedPasses)
        + ",\"passeswithoutaxles\":" + QByteArray::number(result.passesWithoutAxles)
        + ",\"dimensions\":[" + dims.join(',') + "],\"runs\":[" + passList.join(',') + "]}";
}

// Negative field widths left-justify and positive ones right-justify, so the header and the rows
// share the same columns. Errors print as whole millimetres, with "-" for a missing pass.
QStringList ReferenceCheck::toText(const Vehicle &vehicle, const Result &result)
{
    QStringList lines;
    lines << QStringLiteral("reference vehicle %1: %2 pass(es) counted, %3 not counted")
                 .arg(vehicle.name.isEmpty() ? QStringLiteral("-") : vehicle.name)
                 .arg(result.countedPasses)
                 .arg(result.failedPasses);
    lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8  %9")
                 .arg(QStringLiteral("dimension"), -10)
                 .arg(QStringLiteral("certified"), 9)
                 .arg(QStringLiteral("errors"), -24)
                 .arg(QStringLiteral("mean"), 8)
                 .arg(QStringLiteral("largest"), 8)
                 .arg(QStringLiteral("range"), 7)
                 .arg(QStringLiteral("stddev"), 7)
                 .arg(QStringLiteral("limit"), 7)
                 .arg(QStringLiteral("verdict"));
    for (const Figures &f : result.dimensions) {
        QStringList errors;
        for (const auto &e : f.errorsByPass())
            errors << (e ? QString::number(*e, 'f', 0) : QStringLiteral("-"));
        QString verdict = f.pass() ? QStringLiteral("pass") : QStringLiteral("FAIL");
        // The first matching case wins. No value with nothing missing means no pass was counted.
        // No value while every counted pass lacked axle measurement gives "not in record".
        // Otherwise the missing passes are appended, e.g. "FAIL (1 missing)".
        if (f.values.empty() && f.missing.empty())
            verdict = QStringLiteral("no pass");
        else if (f.values.empty() && result.passesWithoutAxles == result.countedPasses)
            verdict = QStringLiteral("not in record");
        else if (!f.missing.empty())
            verdict += QStringLiteral(" (%1 missing)").arg(f.missing.size());
        // Without a value there are no figures to give.
        auto figure = [&f](double v, int width, int decimals) {
            return f.values.empty() ? QStringLiteral("-").rightJustified(width)
                                    : QStringLiteral("%1").arg(v, width, 'f', decimals);
        };
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8  %9")
                     .arg(f.name, -10)
                     .arg(f.certified, 9, 'f', 0)
                     .arg(errors.join(u' '), -24)
                     .arg(figure(f.meanError, 8, 1), figure(f.largestError, 8, 0),
                         figure(f.range, 7, 0), figure(f.standardDeviation, 7, 1))
                     .arg(f.limit, 7, 'f', 0)
                     .arg(verdict);
    }
    lines << QStringLiteral("verdict: %1").arg(result.pass ? "pass" : "FAIL");
    return lines;
}

// Clears axles first, so every false return leaves the list empty. Runs of commas, semicolons
// (ASCII or full-width) and whitespace act as one separator, and empty parts are dropped, so blank
// text returns true with no axles. Example: "3200, 1350" gives {3200, 1350}, while "3200,abc" or
// five numbers give false.
bool ReferenceCheck::parseAxles(const QString &text, std::vector<double> &axles)
{
    axles.clear();
    static const QRegularExpression separators(QStringLiteral("[,，;；\\s]+"));
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    if (parts.size() > MaxAxles)
        return false;
    for (const QString &part : parts) {
        bool ok = false;
        const double mm = part.toDouble(&ok);
        // The negated comparison also rejects NaN.
        if (!ok || !(mm > 0) || mm > 30000) {
            axles.clear();
            return false;
        }
        axles.push_back(mm);
    }
    return true;
}

// The 'g' form with ten significant digits drops trailing zeros, so {3200, 1350.5} gives
// "3200,1350.5", which parseAxles reads back to the same list.
QString ReferenceCheck::axlesText(const std::vector<double> &axles)
{
    QStringList parts;
    for (double mm : axles)
        parts << QString::number(mm, 'g', 10);
    return parts.join(u',');
}
