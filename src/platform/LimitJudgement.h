#pragma once

#include <QString>

// The limit judgement of a measured vehicle against its reference (registered or
// declared) dimensions. A plain function of the window's values: the window, the
// report and the command-line tool read their fields into a JudgeInput.
//
// Field values are the fields' texts, read as 32-bit floats (an empty or
// non-numeric text reads as 0). The curb weight is judged only when both its
// reference and its measured field hold a value; otherwise it is not judged. All comparisons are
// inclusive on the passing side: exactly P percent or exactly A millimetres passes.
class LimitJudgement
{
public:
    // One reference value and its measured value, as the fields show them.
    struct Pair {
        QString reference;
        QString measured;
    };

    struct JudgeInput {
        int checkType = 0; // cb_CheckType: 0 in-service, 1 new vehicle (tight tolerances)
        QString category; // cb_VehicleType's text
        Pair length, width, height;
        bool measureWeight = false; // cb_MeasureWeight
        Pair weight;
        bool measureFender = false; // cb_MeasureFender
        Pair leftFender, rightFender;
        bool measureCargobox = false; // cb_MeasureCargobox
        Pair cargoLength, cargoWidth, cargoHeight;
    };

    // The ten results. They start at "1" (the caller's preset); the judgement
    // only lowers or overwrites them. Codes: 0 not judged, 1 pass, 2 fail.
    struct JudgeResult {
        bool length = true;
        bool width = true;
        bool height = true;
        bool overall = true;
        int weight = 1;
        int fenders = 1;
        int cargoLength = 1;
        int cargoWidth = 1;
        int cargoHeight = 1;
        int cargo = 1; // 2 when a cargo-box item fails, otherwise left as preset
    };

    static constexpr int NotJudged = 0;
    static constexpr int Pass = 1;
    static constexpr int Fail = 2;

    static void judgeResult(const JudgeInput &input, JudgeResult &result);

    // Reads a field's text as the judgement does.
    static float fieldValue(const QString &text);

    // True when measured lies within `percent` percent or within `allowance`
    // of the reference (both bounds inclusive).
    static bool withinTolerance(double reference, double measured, int percent, double allowance);

    // The curb-weight allowance in kilograms for a category text.
    static int weightAllowance(const QString &category);

private:
    static void judgeOverall(const JudgeInput &input, bool tight, JudgeResult &result);
    static void judgeWeight(const JudgeInput &input, JudgeResult &result);
    static void judgeFenders(const JudgeInput &input, bool tight, JudgeResult &result);
    static void judgeCargobox(const JudgeInput &input, bool tight, JudgeResult &result);
};
