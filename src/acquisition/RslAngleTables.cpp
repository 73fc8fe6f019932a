/*
 * Builds each table once, on the first call, and hands out the same array afterwards; entry i
 * holds the function of 0.1 deg * i.
 */
#include "acquisition/RslAngleTables.h"

#include <cmath>
#include <numbers>

namespace {

std::array<double, RslTableSize> makeTable(double (*function)(double))
{
    std::array<double, RslTableSize> table {};
    for (int i = 0; i < RslTableSize; ++i) {
        const double angle = 0.1 * i * std::numbers::pi / 180.0;
        // Scaling by 1e8, rounding and scaling back keeps 8 decimals, e.g. sin(0.1 deg) =
        // 0.0017453283... gives 174532.83..., rounds to 174533 and is stored as 0.00174533.
        table[size_t(i)] = std::round(function(angle) * 1e8) / 1e8;
    }
    return table;
}

} // namespace

const std::array<double, RslTableSize> &RslAngleTables::sinTable()
{
    static const auto table = makeTable([](double a) { return std::sin(a); });
    return table;
}

const std::array<double, RslTableSize> &RslAngleTables::cosTable()
{
    static const auto table = makeTable([](double a) { return std::cos(a); });
    return table;
}
