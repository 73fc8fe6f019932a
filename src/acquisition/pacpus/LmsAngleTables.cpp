/*
 * Builds the LMS sine and cosine tables on first request. Each is a function-local static that
 * every caller shares.
 */
#include "acquisition/pacpus/LmsAngleTables.h"

#include <cmath>
#include <numbers>

namespace pacpus {

namespace {

// Entry i holds function(i/6 degrees) rounded to six decimals. Example: i = 180 is 30°, where sine
// gives 0.5. The last entries are at 99.83° (sine) and 94.83° (cosine).
template <size_t N> std::array<double, N> makeTable(double (*function)(double))
{
    std::array<double, N> table {};
    for (size_t i = 0; i < N; ++i) {
        const double angle = double(i) / 6.0 * std::numbers::pi / 180.0;
        table[i] = std::round(function(angle) * 1e6) / 1e6;
    }
    return table;
}

} // namespace

const std::array<double, LmsSinTableSize> &LmsAngleTables::sinTable()
{
    static const auto table = makeTable<LmsSinTableSize>([](double a) { return std::sin(a); });
    return table;
}

const std::array<double, LmsCosTableSize> &LmsAngleTables::cosTable()
{
    static const auto table = makeTable<LmsCosTableSize>([](double a) { return std::cos(a); });
    return table;
}

} // namespace pacpus
