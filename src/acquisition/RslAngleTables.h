#pragma once

#include <array>

// Sine and cosine of the RSL 430's value angles 0.1 deg * i (i = 0 .. 899),
// rounded to 8 decimals: value index i of a scan stands for the angle 0.1 deg * i.
constexpr int RslTableSize = 900;

class RslAngleTables
{
public:
    static const std::array<double, RslTableSize> &sinTable();
    static const std::array<double, RslTableSize> &cosTable();
};

#define RslSinTable (RslAngleTables::sinTable())
#define RslCosTable (RslAngleTables::cosTable())
