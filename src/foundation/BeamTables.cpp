/*
 * Builds the cosine and sine tables of the scanner beam angles, each one once on first use as a
 * function-local static. cosOf and sinOf read from them and return 0 for beams outside the table.
 */
#include "foundation/BeamTables.h"

#include <cmath>
#include <numbers>

namespace {

double round5(double v)
{
    // Rounds to 5 decimals, so 0.123456 becomes 0.12346.
    return std::round(v * 100000.0) / 100000.0;
}

template <typename F> std::array<double, BeamTableSize> makeTable(F f)
{
    std::array<double, BeamTableSize> t {};
    for (int k = 0; k < BeamTableSize; ++k) {
        // Degrees in hundredths keep the angle exact before the conversion.
        const double deg = (-504 + 36 * k) / 100.0;
        t[k] = round5(f(deg * std::numbers::pi / 180.0));
        // Rounding a small negative value gives -0.0; it compares equal to 0.0 and is replaced by
        // a positive zero.
        if (t[k] == 0.0)
            t[k] = 0.0; // no negative zero
    }
    return t;
}

} // namespace

const std::array<double, BeamTableSize> &BeamTables::cosTable()
{
    static const auto table = makeTable([](double a) { return std::cos(a); });
    return table;
}

const std::array<double, BeamTableSize> &BeamTables::sinTable()
{
    static const auto table = makeTable([](double a) { return std::sin(a); });
    return table;
}

double BeamTables::cosOf(int k)
{
    // Outside 0..528 the result is 0, not a read past the table.
    if (k < 0 || k >= BeamTableSize)
        return 0.0;
    return cosTable()[k];
}

double BeamTables::sinOf(int k)
{
    if (k < 0 || k >= BeamTableSize)
        return 0.0;
    return sinTable()[k];
}
