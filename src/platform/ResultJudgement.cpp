#include "platform/ResultJudgement.h"

#include "platform/LimitJudgement.h"

#include <cmath>

namespace {

// Holds references into the ResultFields it was built from, so a Pair must not outlive those
// fields.
struct Pair {
    const QString &measured;
    const QString &reference;
};

std::array<Pair, 3> dimensions(const ResultFields &f)
{
    return { Pair { f.length, f.referenceLength }, Pair { f.width, f.referenceWidth },
        Pair { f.height, f.referenceHeight } };
}

} // namespace

std::array<double, 3> ResultJudgement::percentDeviations(const ResultFields &fields)
{
    std::array<double, 3> out {};
    const auto dims = dimensions(fields);
    for (size_t i = 0; i < dims.size(); ++i) {
        const double measured = dims[i].measured.toDouble();
        const double reference = dims[i].reference.toDouble();
        // For measured "4550" and reference "4500": (4550 - 4500) / 4500 * 100 ≈ 1.11. Text that
        // does not convert reads as 0.
        out[i] = (measured - reference) / reference * 100.0;
    }
    return out;
}

std::array<int, 3> ResultJudgement::resultFileFlags(const ResultFields &fields, bool judged)
{
    std::array<int, 3> flags { 1, 1, 1 };
    if (!judged)
        return flags;
    const int percentLimit = fields.newVehicle ? 1 : 2;
    const double mmLimit = fields.newVehicle ? 50.0 : 100.0;
    const auto dims = dimensions(fields);
    for (size_t i = 0; i < dims.size(); ++i) {
        // The reference is passed first and the measured value second, the same order used for the
        // JudgeInput pairs below.
        if (!LimitJudgement::withinTolerance(
                dims[i].reference.toDouble(), dims[i].measured.toDouble(), percentLimit, mmLimit)) {
            flags[i] = 0;
            break;
        }
    }
    return flags;
}

std::array<bool, 3> ResultJudgement::dimensionVerdicts(const ResultFields &fields)
{
    LimitJudgement::JudgeInput input;
    // The new-vehicle choice reaches LimitJudgement as checkType 1, any other vehicle as 0.
    input.checkType = fields.newVehicle ? 1 : 0;
    input.length = { fields.referenceLength, fields.length };
    input.width = { fields.referenceWidth, fields.width };
    input.height = { fields.referenceHeight, fields.height };
    LimitJudgement::JudgeResult result;
    LimitJudgement::judgeResult(input, result);
    return { result.length, result.width, result.height };
}
