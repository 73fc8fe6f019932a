#pragma once

#include <QString>

// The display rules of a finished passage (`ScanComplete`) as functions of
// values; the window reads the settings and the engine and applies the texts.
class ResultDisplay
{
public:
    // The length to show: the light-curtain span when Calibration/MeasureType is
    // 1; else, with V1.0/MeasureMethod 2 ("绝对", absolute) and a body type that
    // is not a trailer (3, 4, 5, 10, 15), the engine's travel remainder; else the
    // length the engine delivered.
    static int lengthToShow(int measureType, int measureMethod, int bodyType, int curtainSpan,
        int travelRemainder, int signalLength);

    // The sign's dimension text, from the three measured fields' texts.
    static QString dimensionText(
        const QString &length, const QString &width, const QString &height);

    // Trucks (body type 0 or 8) show measured fenders and cargo-box values;
    // every other body type empties the reference fender fields instead.
    static bool showsFenderAndCargo(int bodyType);

    // The measured fender or cargo-box value as shown: its absolute value.
    static QString measuredText(int value);

    // The judgement header on the serial sign. Without a pass/fail word when
    // Calibration/NotShowResult is 1 or a reference dimension is empty.
    struct Header {
        QString text;
        bool toInfoLabel = false; // the header with its word also goes to lb_InfoLabel
    };
    static Header judgementHeader(int notShowResult, const QString &referenceLength,
        const QString &referenceWidth, const QString &referenceHeight, bool overallOk);

    // The gauge after a result: 100 when the reference length is a positive
    // integer, otherwise -1 (unchanged).
    static int gaugeAfterResult(const QString &referenceLength);

    static QString completedText();

    // The settings the display reads where it uses them.
    static int measureTypeSetting(); // Calibration/MeasureType, station file, default 0
    static int measureMethodSetting(); // V1.0/MeasureMethod, user store, default 1
    static int notShowResultSetting(); // Calibration/NotShowResult, station file, default 1
};
