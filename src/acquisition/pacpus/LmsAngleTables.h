#pragma once

#include <array>

// Sine and cosine of the SICK LMS beam angles i/6 deg, rounded to 6 decimals:
// beam index i stands for the angle i/6 deg.
constexpr int LmsSinTableSize = 600;
constexpr int LmsCosTableSize = 570;

namespace pacpus {

class LmsAngleTables
{
public:
    static const std::array<double, LmsSinTableSize> &sinTable();
    static const std::array<double, LmsCosTableSize> &cosTable();
};

} // namespace pacpus

#define LmsSinTable (pacpus::LmsAngleTables::sinTable())
#define LmsCosTable (pacpus::LmsAngleTables::cosTable())
