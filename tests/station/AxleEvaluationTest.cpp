/*
 * Checks AxleEvaluation against a table of cases that covers plain, tractor and trailer modes,
 * with and without the kingpin rule. axlesAt builds the event stream for given wheel positions,
 * and input fills an Input with fixed test constants. Each AxleCase pairs the two with the four
 * expected distances, the message and the freeEvents flag. One test runs every case through
 * evaluate, and another checks how the mode is chosen from the category text.
 */
#include "station/AxleEvaluation.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace {

using Events = std::vector<AxleEvent>;
using Distances = std::array<std::optional<int>, 4>;

// The events of axles whose positions (the 'A' distances) are given: each
// wheel shows B 300 mm, C 150 mm before it reaches its position.
Events axlesAt(const std::vector<int> &positions)
{
    // Position 9000 yields (9300,'B'), (9150,'C') and (9000,'A'): one triple per axle, in the
    // order given.
    Events e;
    for (int p : positions) {
        e.push_back({ p + 300, 'B' });
        e.push_back({ p + 150, 'C' });
        e.push_back({ p, 'A' });
    }
    return e;
}

AxleEvaluation::Input input(const char *category, const char *startAxle = "", bool pin = false,
    int kingpin = 0, int axisDistance = 100)
{
    AxleEvaluation::Input in;
    in.category = QString::fromUtf8(category);
    in.startAxle = QString::fromLatin1(startAxle);
    in.pinPosition = pin;
    in.kingpin = kingpin;
    // The wheel-to-pin offset is always 50; it appears in the kingpin-behind case as 12000 + 50 -
    // 9075 = 2975.
    in.offsetWheelPin = 50;
    // The default axis distance of 100 is the "+ 100" in the trailer expectations.
    in.axisDistance = axisDistance;
    return in;
}

// An empty optional marks a distance position that shows nothing.
const std::optional<int> none;

struct AxleCase {
    const char *name;
    Events events;
    AxleEvaluation::Input in;
    // message and freeEvents default to empty text and false, so most cases only state the
    // distances.
    Distances expected;
    const char *message = "";
    bool freeEvents = false;
};

// Five axles: gaps 3500, 7500, 1300, 1300; axle 3 (index 2) has its 'A' at
// 9000 and its 'C' at 9150, so its middle is 9075.
const std::vector<int> fiveAxles { 20000, 16500, 9000, 7700, 6400 };
// Six axles: gaps 4000, 7000, 1300, 1300, 1300.
const std::vector<int> sixAxles { 30000, 26000, 19000, 17700, 16400, 15100 };

// Trailer values follow the gaps of fiveAxles (3500, 7500, 1300, 1300): start axle 2 gives a first
// distance of 7500 + 300 + 100 = 7900, start axle 2.5 puts half the gap before it first, and an
// odd gap of 7499 halves to 3749.
std::vector<AxleCase> cases()
{
    // Worked plain cases: A at 10400 and 6950 gives 3450; in the second case the triple whose C
    // lies 100 above its B is skipped, so 8900 - 4900 = 4000 remains; positions 10000, 6000, 5501
    // and 4200 give gaps 4000, 499 and 1301, and only the 499 becomes none.
    return {
        // Plain mode, signed gaps, four at most.
        { "both triples of the example qualify",
            { { 10500, 'B' }, { 10520, 'C' }, { 10400, 'A' }, { 7000, 'B' }, { 7050, 'C' },
                { 6950, 'A' } },
            input("H11 重型普通货车"), { 3450, none, none, none } },
        { "B to C rising by 100 mm is no axle; the walk goes on at the C",
            { { 10000, 'B' }, { 10100, 'C' }, { 9900, 'A' }, { 9000, 'B' }, { 8950, 'C' },
                { 8900, 'A' }, { 5000, 'B' }, { 4950, 'C' }, { 4900, 'A' } },
            input("H11"), { 4000, none, none, none } },
        { "C to A rising by 99 mm still is an axle",
            { { 10000, 'B' }, { 9950, 'C' }, { 10049, 'A' }, { 6000, 'B' }, { 5950, 'C' },
                { 5900, 'A' } },
            input("H11"), { 4149, none, none, none } },
        { "noise codes and a B too near the end are passed over",
            { { 9999, 'A' }, { 10300, 'B' }, { 10150, 'C' }, { 10000, 'A' }, { 8000, 'C' },
                { 6300, 'B' }, { 6150, 'C' }, { 6000, 'A' }, { 5000, 'B' }, { 4990, 'C' } },
            input("K33 中型轿车"), { 4000, none, none, none } },
        // Spacings that cannot be real (negative, below 500 mm) are no result.
        { "a vehicle moving away gives negative distances: none shown", axlesAt({ 5000, 8000 }),
            input("H11"), { none, none, none, none }, "轴距数据不完整，请重新测量" },
        { "a spacing below 500 mm is dropped, the others stay",
            axlesAt({ 10000, 6000, 5501, 4200 }), input("H11"), { 4000, none, 1301, none },
            "轴距数据不完整，请重新测量" },
        { "events filed at one stale distance: nothing shown",
            axlesAt({ 20000, 20000, 20000, 20000, 28200 }), input("G13", "2"),
            { none, none, none, none }, "轴距数据不完整，请重新测量" },
        { "six axles show four distances", axlesAt(sixAxles), input("H11"),
            { 4000, 7000, 1300, 1300 } },
        { "one axle gives nothing", axlesAt({ 5000 }), input("H11"), { none, none, none, none } },
        { "no events under the kingpin rule free the events", {}, input("B12", "3", true, 5000),
            { none, none, none, none }, "", true },

        // Tractors: distances below the start axle.
        { "tractor, start axle 2, four axles: only the first", axlesAt({ 9000, 5000, 3700, 2400 }),
            input("Q11 重型半挂牵引车", "2"), { 4000, none, none, none } },
        { "tractor, start axle 3.5, four axles", axlesAt({ 9000, 5000, 3700, 2400 }),
            input("Q11", "3.5"), { 4000, 1300, 1300, none } },
        { "tractor, start axle 5, three axles", axlesAt({ 9000, 5000, 3700 }), input("Q11", "5"),
            { 4000, 1300, none, none } },

        // Trailers without the kingpin rule (AD 100).
        { "trailer, start axle 2", axlesAt(fiveAxles), input("B12 重型厢式半挂车", "2"),
            { 7500 + 300 + 100, 1300 + 300, 1300 + 300, none } },
        { "trailer, start axle 2.5: half the gap before", axlesAt(fiveAxles), input("G12", "2.5"),
            { 3750 + 1300 + 300 + 100, 1300 + 300, none, none } },
        { "trailer, start axle 3", axlesAt(fiveAxles), input("B12", "3"),
            { 1300 + 1300 + 700 + 100, none, none, none } },
        { "trailer, start axle 3.5, six axles: the first only", axlesAt(sixAxles),
            input("B12", "3.5"), { 650 + 1300 + 1300 + 100, none, none, none } },
        { "trailer, odd gap halved towards zero", axlesAt({ 20000, 16499, 9000, 7700 }),
            input("B12", "2.5"), { 3749 + 1300 + 300 + 100, none, none, none } },
        { "trailer, start axle 4: nothing", axlesAt(sixAxles), input("B12", "4"),
            { none, none, none, none } },
        { "trailer, start axle 5: nothing", axlesAt(sixAxles), input("G12", "5"),
            { none, none, none, none } },
        { "trailer, start axle 2 with too few axles", axlesAt({ 9000, 5000 }), input("B12", "2"),
            { none, none, none, none } },

        // Trailers with the kingpin rule.
        { "kingpin behind the start axle: kingpin to axle", axlesAt(fiveAxles),
            input("B12", "3", true, 12000), { 12000 + 50 - 9075, 1300, 1300, none } },
        { "kingpin before the start axle: the allowance rule", axlesAt(fiveAxles),
            input("B12", "3", true, 8000), { 7500 + 300 + 100, 1300, 1300, none } },
        { "kingpin rule, start axle 4 of six", axlesAt(sixAxles), input("B12", "4", true, 10000),
            { 3500 + 1300 + 300 + 100, 1300, 1300, none } },
        { "kingpin rule, start axle 5 of six", axlesAt(sixAxles), input("B12", "5", true, 10000),
            { 1300 + 1300 + 700 + 100, 1300, none, none } },
        { "kingpin rule, start axle 2.5 is refused", axlesAt(sixAxles),
            input("B12", "2.5", true, 10000), { none, none, none, none },
            "车轮定位参数输入错误，必须大于2" },
        { "kingpin rule, fewer axles than the start axle frees the events",
            axlesAt({ 9000, 5000, 3700 }), input("B12", "4", true, 10000),
            { none, none, none, none }, "", true },
    };
}

} // namespace

TEST(AxleEvaluationTest, AxleDistancesOfEveryModeAsATable)
{
    for (const AxleCase &c : cases()) {
        SCOPED_TRACE(c.name);
        const AxleEvaluation::Result r = AxleEvaluation::evaluate(c.events, c.in);
        // All three outputs are checked, so a right distance with a wrong message or flag still
        // fails, and SCOPED_TRACE names the failing case.
        EXPECT_EQ(r.distances, c.expected);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        EXPECT_EQ(r.freeEvents, c.freeEvents);
    }
}

TEST(AxleEvaluationTest, ModeFollowsTheCategorysFirstLetter)
{
    // Categories starting with G or B are trailers and Q is a tractor; H and the empty category
    // are plain.
    EXPECT_EQ(AxleEvaluation::modeOf("G12 重型厢式全挂车"), AxleEvaluation::Trailer);
    EXPECT_EQ(AxleEvaluation::modeOf("B12 重型厢式半挂车"), AxleEvaluation::Trailer);
    EXPECT_EQ(AxleEvaluation::modeOf("Q11 重型半挂牵引车"), AxleEvaluation::Tractor);
    EXPECT_EQ(AxleEvaluation::modeOf("H11 重型普通货车"), AxleEvaluation::Plain);
    EXPECT_EQ(AxleEvaluation::modeOf(""), AxleEvaluation::Plain);
}
