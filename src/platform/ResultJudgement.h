#pragma once

#include "platform/ResultFields.h"

#include <array>

// Deviations and pass flags of the overall dimensions (length, width, height)
// that the result channels report.
class ResultJudgement
{
public:
    // (measured - reference) / reference * 100 of the field texts, signed; a
    // reference of 0 gives a non-finite value.
    static std::array<double, 3> percentDeviations(const ResultFields &fields);

    // Pass flags (1 pass, 0 fail) of the result file. All 1 unless judged;
    // judged, the dimensions are taken in the order length, width, height and
    // the first failing one is 0, the ones after it are not judged and stay 1.
    // A dimension passes within 1 % or 50 mm for a new vehicle, else within
    // 2 % or 100 mm.
    static std::array<int, 3> resultFileFlags(const ResultFields &fields, bool judged);

    // The station's limit judgement of the overall dimensions (true: pass),
    // LimitJudgement's on the same field texts: a dimension fails when it is
    // off by more than 1 % and more than 50 mm for a new vehicle, 2 % and
    // 100 mm otherwise.
    static std::array<bool, 3> dimensionVerdicts(const ResultFields &fields);
};
