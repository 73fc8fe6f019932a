#pragma once

#include <array>

// Cosine and sine of the 529 ROD4 beam angles -5.04 deg + 0.36 deg * k,
// rounded to 5 decimals, as the scanner geometry is calibrated.
constexpr int BeamTableSize = 529;

class BeamTables
{
public:
    static const std::array<double, BeamTableSize> &cosTable();
    static const std::array<double, BeamTableSize> &sinTable();
    // Beam k clamped into the table; beams outside it do not exist on the scanner.
    static double cosOf(int k);
    static double sinOf(int k);
};

#define BeamCosTable (BeamTables::cosTable())
#define BeamSinTable (BeamTables::sinTable())
