#pragma once

#include "foundation/AxleBlock.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

// Turns the axle sensor's events of one passage into the axle distances the
// window shows (`processAxleData`), as a function of the events, the chosen
// category, the start axle and the options.
//
// An axle is a 'B' followed by 'C' and 'A' whose distances do not rise by more
// than 99 mm from one to the next; its position is the 'A' distance, its
// second position the 'C' distance. Gaps are the differences of successive
// positions (positive while the vehicle approaches the front scanner).
class AxleEvaluation
{
public:
    enum Mode { Plain, Tractor, Trailer };
    // Axle distances below this (mm), or negative, cannot be real.
    static constexpr int MinimumDistance = 500;

    struct Input {
        QString category; // cb_VehicleType's text
        QString startAxle; // cb_StartAxis's text
        bool pinPosition = false; // V1.0/AxisMeasurePinPos
        int kingpin = 0; // the engine's KingpinPosition
        int offsetWheelPin = 50; // V1.0/OffsetWheelPin
        int axisDistance = 0; // Calibration/AxisDistance
    };

    struct Axles {
        std::vector<int> positions; // P: the 'A' distances
        std::vector<int> second; // Q: the 'C' distances
    };

    struct Result {
        // Axle distances 1..4; empty where none was computed (the field keeps its text).
        std::array<std::optional<int>, 4> distances;
        // For the status label; empty when there is nothing to say.
        QString message;
        // The events are to be freed (too few axles for the kingpin rule).
        bool freeEvents = false;
    };

    static Mode modeOf(const QString &category);
    static Axles recognise(const std::vector<AxleEvent> &events);
    static std::vector<int> gaps(const std::vector<int> &positions);
    static Result evaluate(const std::vector<AxleEvent> &events, const Input &input);
    // The status label's text when spacings had to be dropped.
    static QString incompleteText();

private:
    static void dropImpossible(Result &r);
    static void tractor(const std::vector<int> &g, int n, double s, Result &r);
    static void trailer(const std::vector<int> &g, const QString &startAxle, int ad, Result &r);
    static void trailerWithKingpin(
        const Axles &axles, const std::vector<int> &g, const Input &input, double s, Result &r);
};
