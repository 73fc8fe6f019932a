#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A check of the station against a reference vehicle of certified size: the
// vehicle passes a number of times, and for each dimension the error of every
// counted pass (measured - certified), the mean error, the largest absolute
// error and the repeatability (largest minus smallest value, and the sample
// standard deviation) are judged against the limits.
//
// A dimension's limit is the larger of its allowance in mm and its percentage
// of the certified value (the new-vehicle judgement's 50 mm or 1 % by
// default). A dimension passes when every counted pass's error is within the
// limit and its values' spread (largest minus smallest) is too. Only passes
// that ended "ok" count; the others are listed and ignored.
//
// Axle distances are judged like the dimensions, with one limit for all. A
// counted pass that gave no value for a certified axle distance (the axle
// sensor saw fewer axles, or the passage has no axle measurement at all) is
// listed as missing: that axle distance cannot pass, the others are judged
// on the values there are.
class ReferenceCheck
{
public:
    enum Dimension { Length, Width, Height, FirstAxle };

    struct Limit {
        double percent = 1.0;
        double allowance = 50.0; // mm
        double limitFor(double certified) const;
    };

    struct Vehicle {
        QString name; // name or plate
        double length = 0, width = 0, height = 0; // certified, mm
        std::vector<double> axles; // certified axle distances, mm (optional)
    };

    struct Pass {
        QString result = QStringLiteral("ok"); // the passage's result name
        double length = 0, width = 0, height = 0;
        std::vector<std::optional<double>> axles; // measured axle distances
        // False when the passage has no axle measurement at all (no axle
        // sensor, or a record without its axle block): its axles are empty.
        bool axlesRecorded = true;
        QString recordPrefix;
        bool counts() const { return result == QLatin1String("ok"); }
    };

    struct Figures {
        QString name; // "length", "width", "height", "axle1" ...
        double certified = 0;
        double limit = 0;
        std::vector<double> values; // counted passes that gave a value
        std::vector<double> errors;
        // The counted passes (0-based among them) that gave no value; the
        // values and errors skip them.
        std::vector<int> missing;
        double meanError = 0;
        double largestError = 0; // the largest absolute error, signed as measured
        double range = 0; // largest minus smallest value
        double standardDeviation = 0; // sample standard deviation (0 with one pass)
        bool errorsWithinLimit = false;
        bool repeatabilityWithinLimit = false;
        bool pass() const
        {
            return errorsWithinLimit && repeatabilityWithinLimit && missing.empty();
        }
        // Each counted pass's value or error in order, empty where it is missing.
        std::vector<std::optional<double>> valuesByPass() const;
        std::vector<std::optional<double>> errorsByPass() const;
    };

    struct Result {
        std::vector<Figures> dimensions;
        int countedPasses = 0;
        int failedPasses = 0;
        // Counted passes without any axle measurement, while axle distances
        // are certified.
        int passesWithoutAxles = 0;
        bool pass = false; // every dimension passed, with at least one counted pass
    };

    static constexpr int DefaultPasses = 3;
    static constexpr int MinPasses = 1;
    static constexpr int MaxPasses = 10;

    // Limits: one for length, width, height, and one for every axle distance.
    static Result evaluate(const Vehicle &vehicle, const std::vector<Pass> &passes,
        const Limit &length, const Limit &width, const Limit &height, const Limit &axles);
    // The same with the default limits everywhere.
    static Result evaluate(const Vehicle &vehicle, const std::vector<Pass> &passes);

    // The figures as one JSON object (no line end).
    static QByteArray toJson(
        const Vehicle &vehicle, const std::vector<Pass> &passes, const Result &result);
    // The figures as a text table, one line per dimension.
    static QStringList toText(const Vehicle &vehicle, const Result &result);

    // Certified axle distances as typed: numbers in mm separated by commas
    // (or blanks), "3200,1350"; at most MaxAxles. Empty text: none. False
    // with an empty list when the text is not such a list.
    static constexpr int MaxAxles = 4;
    static bool parseAxles(const QString &text, std::vector<double> &axles);
    static QString axlesText(const std::vector<double> &axles);

private:
    static Figures figures(const QString &name, double certified, const Limit &limit,
        const std::vector<double> &values);
};
