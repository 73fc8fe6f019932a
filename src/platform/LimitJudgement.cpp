#include "platform/LimitJudgement.h"

#include <QStringList>

#include <cmath>

float LimitJudgement::fieldValue(const QString &text)
{
    bool ok = false;
    const float v = text.trimmed().toFloat(&ok);
    return ok && std::isfinite(v) ? v : 0.0f;
}

// The percentage test is done as |d| * 100 <= P * |reference| so that a value
// exactly P percent away passes regardless of float rounding, and a zero
// reference (no reference given) never divides: then only an exact match or
// the absolute allowance passes.
bool LimitJudgement::withinTolerance(
    double reference, double measured, int percent, double allowance)
{
    const double d = std::fabs(measured - reference);
    if (d <= allowance)
        return true;
    return d * 100.0 <= double(percent) * std::fabs(reference);
}

int LimitJudgement::weightAllowance(const QString &category)
{
    static const QStringList lightClasses = { "K4", "H3", "H4", "Q3", "Z4", "Z7", "G3", "B3" };
    return lightClasses.contains(category.left(2)) ? 100 : 500;
}

void LimitJudgement::judgeOverall(const JudgeInput &in, bool tight, JudgeResult &r)
{
    const int percent = tight ? 1 : 2;
    const float allowance = tight ? 50.0f : 100.0f;
    auto passes = [&](const Pair &p) {
        return withinTolerance(fieldValue(p.reference), fieldValue(p.measured), percent, allowance);
    };
    if (!passes(in.length))
        r.length = false;
    if (!passes(in.width))
        r.width = false;
    if (!passes(in.height))
        r.height = false;
    r.overall = r.length && r.width && r.height;
}

void LimitJudgement::judgeWeight(const JudgeInput &in, JudgeResult &r)
{
    // Without a reference or without a reading there is nothing to judge: an
    // empty field is not a weight of 0 kg.
    if (!in.measureWeight || in.weight.reference.trimmed().isEmpty()
        || in.weight.measured.trimmed().isEmpty()) {
        r.weight = NotJudged;
        return;
    }
    const float reference = fieldValue(in.weight.reference);
    const float measured = fieldValue(in.weight.measured);
    r.weight = withinTolerance(reference, measured, 3, float(weightAllowance(in.category))) ? Pass
                                                                                            : Fail;
}

void LimitJudgement::judgeFenders(const JudgeInput &in, bool tight, JudgeResult &r)
{
    if (!in.measureFender) {
        r.fenders = NotJudged;
        return;
    }
    const int percent = tight ? 1 : 2;
    auto passes = [&](const Pair &p) {
        return withinTolerance(fieldValue(p.reference), fieldValue(p.measured), percent, 50.0f);
    };
    r.fenders = passes(in.leftFender) && passes(in.rightFender) ? Pass : Fail;
}

void LimitJudgement::judgeCargobox(const JudgeInput &in, bool tight, JudgeResult &r)
{
    if (!in.measureCargobox) {
        r.cargoLength = r.cargoWidth = r.cargoHeight = r.cargo = NotJudged;
        return;
    }
    const int percent = tight ? 1 : 2;
    const float allowance = tight ? 50.0f : 100.0f;
    const struct {
        const Pair &pair;
        int &result;
    } items[] = { { in.cargoLength, r.cargoLength }, { in.cargoWidth, r.cargoWidth },
        { in.cargoHeight, r.cargoHeight } };
    for (const auto &item : items) {
        if (!withinTolerance(fieldValue(item.pair.reference), fieldValue(item.pair.measured),
                percent, allowance)) {
            item.result = Fail;
            r.cargo = Fail;
            return; // the items after the first failure are not evaluated
        }
        item.result = Pass;
    }
}

void LimitJudgement::judgeResult(const JudgeInput &input, JudgeResult &result)
{
    const bool tight = input.checkType == 1;
    judgeOverall(input, tight, result);
    judgeWeight(input, result);
    judgeFenders(input, tight, result);
    judgeCargobox(input, tight, result);
}
