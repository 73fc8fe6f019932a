#include "platform/ResultJudgement.h"

#include <cmath>

namespace {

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
        out[i] = (measured - reference) / reference * 100.0;
    }
    return out;
}

std::array<int, 3> ResultJudgement::resultFileFlags(const ResultFields &fields, bool judged)
{
    std::array<int, 3> flags { 1, 1, 1 };
    if (!judged)
        return flags;
    const double percentLimit = fields.newVehicle ? 1.0 : 2.0;
    const double mmLimit = fields.newVehicle ? 50.0 : 100.0;
    const auto dims = dimensions(fields);
    const auto percents = percentDeviations(fields);
    for (size_t i = 0; i < dims.size(); ++i) {
        const double delta = dims[i].measured.toDouble() - dims[i].reference.toDouble();
        const bool pass = std::fabs(percents[i]) <= percentLimit || std::fabs(delta) <= mmLimit;
        if (!pass) {
            flags[i] = 0;
            break;
        }
    }
    return flags;
}

std::array<bool, 3> ResultJudgement::dimensionVerdicts(const ResultFields &fields)
{
    std::array<bool, 3> ok { true, true, true };
    const float percentLimit = fields.newVehicle ? 1.0f : 2.0f;
    const float mmLimit = fields.newVehicle ? 50.0f : 100.0f;
    const auto dims = dimensions(fields);
    for (size_t i = 0; i < dims.size(); ++i) {
        const float reference = dims[i].reference.toFloat();
        const float delta = dims[i].measured.toFloat() - reference;
        const float percent = delta / reference * 100.0f;
        if (std::fabs(percent) > percentLimit && std::fabs(delta) > mmLimit)
            ok[i] = false;
    }
    return ok;
}
