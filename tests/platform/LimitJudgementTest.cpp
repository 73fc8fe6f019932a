/*
 * Checks LimitJudgement::judgeResult and weightAllowance, mostly through tables of cases written
 * as comma-separated texts. inputOf turns each Case into a JudgeInput, and run judges it into a
 * freshly preset JudgeResult. run then compares all ten fields with same and prints both results
 * with describe on a mismatch. The cases cover the overall dimensions against a percentage or
 * millimetre allowance that depends on the check type, curb weight by category prefix, fenders,
 * and the cargo box chain. They also cover options left off and a sweep of percentage boundaries
 * over many references.
 */
#include "platform/LimitJudgement.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using Input = LimitJudgement::JudgeInput;
using Result = LimitJudgement::JudgeResult;

// Values as the fields' texts: "L,W,H" and the like; an empty list leaves the
// option's check box off.
struct Case {
    const char *name;
    // 1 is a new vehicle, judged at 1 % or 50 mm; 0 is in-service, judged at 2 % or 100 mm, as the
    // boundary sweep at the end spells out.
    int checkType;
    const char *category;
    const char *reference; // L,W,H
    const char *measured; // L,W,H
    const char *weight; // REF,MEAS or nullptr
    // Both references come first, then both readings: inputOf pairs f[0] with f[2] for the left
    // side and f[1] with f[3] for the right.
    const char *fenders; // REFL,REFR,MEASL,MEASR or nullptr
    // The three reference sizes come first, then the three readings: b[0] pairs with b[3], b[1]
    // with b[4], and b[2] with b[5].
    const char *cargo; // REFL,REFW,REFH,MEASL,MEASW,MEASH or nullptr
    Result expected;
};

// QString::split keeps empty parts, so ",," yields three empty texts; a text with fewer parts than
// inputOf indexes would read out of range.
QStringList split(const char *s)
{
    return QString::fromUtf8(s).split(u',');
}

// An option's flag is set only when its text is non-null, so nullptr leaves that option as
// JudgeInput constructs it.
Input inputOf(const Case &c)
{
    Input in;
    in.checkType = c.checkType;
    in.category = QString::fromUtf8(c.category);
    const QStringList ref = split(c.reference), meas = split(c.measured);
    // Each pair is {reference, measured}, the order used for every item below.
    in.length = { ref[0], meas[0] };
    in.width = { ref[1], meas[1] };
    in.height = { ref[2], meas[2] };
    if (c.weight) {
        const QStringList w = split(c.weight);
        in.measureWeight = true;
        in.weight = { w[0], w[1] };
    }
    if (c.fenders) {
        const QStringList f = split(c.fenders);
        in.measureFender = true;
        in.leftFender = { f[0], f[2] };
        in.rightFender = { f[1], f[3] };
    }
    if (c.cargo) {
        const QStringList b = split(c.cargo);
        in.measureCargobox = true;
        in.cargoLength = { b[0], b[3] };
        in.cargoWidth = { b[1], b[4] };
        in.cargoHeight = { b[2], b[5] };
    }
    return in;
}

// Prints the ten fields in aggregate order; the bools print as 1 or 0, and the item codes print as
// they are.
std::string describe(const Result &r)
{
    return "length " + std::to_string(r.length) + " width " + std::to_string(r.width) + " height "
        + std::to_string(r.height) + " overall " + std::to_string(r.overall) + " weight "
        + std::to_string(r.weight) + " fenders " + std::to_string(r.fenders) + " cargo "
        + std::to_string(r.cargoLength) + "/" + std::to_string(r.cargoWidth) + "/"
        + std::to_string(r.cargoHeight) + " => " + std::to_string(r.cargo);
}

// Compares every field one by one, so a difference in any single item fails the case.
bool same(const Result &a, const Result &b)
{
    return a.length == b.length && a.width == b.width && a.height == b.height
        && a.overall == b.overall && a.weight == b.weight && a.fenders == b.fenders
        && a.cargoLength == b.cargoLength && a.cargoWidth == b.cargoWidth
        && a.cargoHeight == b.cargoHeight && a.cargo == b.cargo;
}

// Options off: weight, fenders and the cargo box are not judged.
constexpr Result passOnly { true, true, true, true, 0, 0, 0, 0, 0, 0 };
// A failing dimension also clears overall, so each of these three presets has overall false.
constexpr Result lengthFails { false, true, true, false, 0, 0, 0, 0, 0, 0 };
constexpr Result widthFails { true, false, true, false, 0, 0, 0, 0, 0, 0 };
constexpr Result heightFails { true, true, false, false, 0, 0, 0, 0, 0, 0 };

// Each case gets its own default Result, so nothing carries over from the case before; cargo items
// that are never judged keep that preset of 1.
void run(const Case *cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const Case &c = cases[i];
        Result r; // the caller's preset: all ten 1
        LimitJudgement::judgeResult(inputOf(c), r);
        EXPECT_TRUE(same(r, c.expected))
            << c.name << ": got " << describe(r) << ", expected " << describe(c.expected);
    }
}

} // namespace

TEST(LimitJudgement, OverallDimensionsPassWithinEitherAllowance)
{
    // A worked example for new vehicles: 12110 is 110 mm off, which is over 50 mm, but 110/12000
    // is 0.92 %, within 1 %. 12150 is 150 mm and 1.25 %, so it fails both. In service, 150 mm is
    // within 2 % of 12000 (240 mm).
    const Case cases[] = {
        // A new vehicle of 12000 mm: 0.92 % is within 1 %, though 110 mm is over 50 mm.
        { "new 12110", 1, "H11", "12000,2500,3500", "12110,2500,3500", nullptr, nullptr, nullptr,
            passOnly },
        { "new 12150", 1, "H11", "12000,2500,3500", "12150,2500,3500", nullptr, nullptr, nullptr,
            lengthFails },
        { "in-service 12150", 0, "H11", "12000,2500,3500", "12150,2500,3500", nullptr, nullptr,
            nullptr, passOnly },
        // Exactly 1 % / 2 % passes, one millimetre more fails; both directions.
        { "new +1%", 1, "K11", "12000,2500,3500", "12120,2500,3500", nullptr, nullptr, nullptr,
            passOnly },
        { "new +1%+1", 1, "K11", "12000,2500,3500", "12121,2500,3500", nullptr, nullptr, nullptr,
            lengthFails },
        { "new -1%", 1, "K11", "12000,2500,3500", "11880,2500,3500", nullptr, nullptr, nullptr,
            passOnly },
        { "new -1%-1", 1, "K11", "12000,2500,3500", "11879,2500,3500", nullptr, nullptr, nullptr,
            lengthFails },
        { "in-service +2%", 0, "K11", "12000,2500,3500", "12240,2500,3500", nullptr, nullptr,
            nullptr, passOnly },
        { "in-service +2%+1", 0, "K11", "12000,2500,3500", "12241,2500,3500", nullptr, nullptr,
            nullptr, lengthFails },
        { "in-service -2%", 0, "K11", "12000,2500,3500", "11760,2500,3500", nullptr, nullptr,
            nullptr, passOnly },
        { "in-service -2%-1", 0, "K11", "12000,2500,3500", "11759,2500,3500", nullptr, nullptr,
            nullptr, lengthFails },
        // Exactly 50 mm / 100 mm passes where the percentage is far exceeded.
        { "new width +50", 1, "K11", "12000,2500,3500", "12000,2550,3500", nullptr, nullptr,
            nullptr, passOnly },
        { "new width +51", 1, "K11", "12000,2500,3500", "12000,2551,3500", nullptr, nullptr,
            nullptr, widthFails },
        { "in-service height -100", 0, "K11", "12000,2500,3500", "12000,2500,3400", nullptr,
            nullptr, nullptr, passOnly },
        { "in-service height -101", 0, "K11", "12000,2500,3500", "12000,2500,3399", nullptr,
            nullptr, nullptr, heightFails },
        { "all three fail", 0, "K11", "12000,2500,3500", "13000,2700,3700", nullptr, nullptr,
            nullptr, { false, false, false, false, 0, 0, 0, 0, 0, 0 } },
        // No reference: only the absolute allowance can pass.
        { "empty reference, empty measured", 1, "", ",,", ",,", nullptr, nullptr, nullptr,
            passOnly },
        { "empty reference", 1, "", ",2500,3500", "12000,2500,3500", nullptr, nullptr, nullptr,
            lengthFails },
        { "zero reference within 50", 1, "", "0,2500,3500", "50,2500,3500", nullptr, nullptr,
            nullptr, passOnly },
        { "zero reference over 50", 1, "", "0,2500,3500", "51,2500,3500", nullptr, nullptr, nullptr,
            lengthFails },
        { "non-numeric reads as 0", 0, "", "abc,2500,3500", "12000,2500,3500", nullptr, nullptr,
            nullptr, lengthFails },
        { "empty measured", 0, "", "12000,2500,3500", ",2500,3500", nullptr, nullptr, nullptr,
            lengthFails },
        { "decimal texts", 1, "", "12000.5,2500,3500", "12120.5,2500,3500", nullptr, nullptr,
            nullptr, passOnly },
    };
    run(cases, std::size(cases));
}

// The weight passes within 3 % of the reference or within the category's allowance, whichever is
// more.
TEST(LimitJudgement, CurbWeightAllowanceFollowsTheCategoryPrefix)
{
    // H31 at 4000 kg allows 120 kg (3 %), so 4110 passes and 4200 fails. H11 at 10000 kg allows
    // 500 kg, more than 3 % (300), so 10450 passes and 10501 fails. In the result, 1 is a pass, 2
    // a fail and 0 not judged.
    const Case cases[] = {
        { "H31 4110 kg", 0, "H31 轻型普通货车", "1,1,1", "1,1,1", "4000,4110", nullptr, nullptr,
            { true, true, true, true, 1, 0, 0, 0, 0, 0 } },
        { "H31 4200 kg", 0, "H31 轻型普通货车", "1,1,1", "1,1,1", "4000,4200", nullptr, nullptr,
            { true, true, true, true, 2, 0, 0, 0, 0, 0 } },
        { "H11 10450 kg", 0, "H11 重型普通货车", "1,1,1", "1,1,1", "10000,10450", nullptr, nullptr,
            { true, true, true, true, 1, 0, 0, 0, 0, 0 } },
        { "H11 10501 kg", 0, "H11 重型普通货车", "1,1,1", "1,1,1", "10000,10501", nullptr, nullptr,
            { true, true, true, true, 2, 0, 0, 0, 0, 0 } },
        // Exactly 3 % passes, also when lighter than the reference; the tolerance
        // does not depend on the inspection kind.
        { "H31 +3%", 1, "H31", "1,1,1", "1,1,1", "4000,4120", nullptr, nullptr,
            { true, true, true, true, 1, 0, 0, 0, 0, 0 } },
        { "H31 +3%+1", 1, "H31", "1,1,1", "1,1,1", "4000,4121", nullptr, nullptr,
            { true, true, true, true, 2, 0, 0, 0, 0, 0 } },
        { "H31 -3%", 0, "H31", "1,1,1", "1,1,1", "4000,3880", nullptr, nullptr,
            { true, true, true, true, 1, 0, 0, 0, 0, 0 } },
        // A weight row without a reference or without a reading is not judged:
        // an empty field is no weight of 0 kg.
        { "no reference weight", 0, "H31", "1,1,1", "1,1,1", ",100", nullptr, nullptr,
            { true, true, true, true, 0, 0, 0, 0, 0, 0 } },
        { "no reference weight, heavy", 0, "H31", "1,1,1", "1,1,1", ",101", nullptr, nullptr,
            { true, true, true, true, 0, 0, 0, 0, 0, 0 } },
        { "no measured weight", 0, "H31", "1,1,1", "1,1,1", "4000,", nullptr, nullptr,
            { true, true, true, true, 0, 0, 0, 0, 0, 0 } },
        { "no weight at all", 0, "H31", "1,1,1", "1,1,1", ",", nullptr, nullptr,
            { true, true, true, true, 0, 0, 0, 0, 0, 0 } },
        { "blank reference", 0, "H31", "1,1,1", "1,1,1", " ,4000", nullptr, nullptr,
            { true, true, true, true, 0, 0, 0, 0, 0, 0 } },
        { "a reading of 0 kg is judged", 0, "H31", "1,1,1", "1,1,1", "4000,0", nullptr, nullptr,
            { true, true, true, true, 2, 0, 0, 0, 0, 0 } },
    };
    // The prefix table below expects the light prefixes K4, H3, H4, Q3, Z4, Z7, G3 and B3 to give
    // 100. Lowercase, one-character and empty texts give 500.
    run(cases, std::size(cases));

    // 1000 kg against 1101 kg: 10 % off, 101 kg off. Light classes allow 100 kg,
    // all others 500 kg. Only the first two characters of the text count.
    const struct {
        const char *category;
        int allowance;
    } prefixes[] = { { "K41 微型普通客车", 100 }, { "H31", 100 }, { "H47", 100 }, { "Q31", 100 },
        { "Z41", 100 }, { "Z72", 100 }, { "G3A", 100 }, { "B3W", 100 }, { "K31", 500 },
        { "K11", 500 }, { "H11", 500 }, { "H51", 500 }, { "Q11", 500 }, { "Z51", 500 },
        { "G1C", 500 }, { "B25", 500 }, { "X99 其他", 500 }, { "", 500 }, { "h31", 500 },
        { "H", 500 } };
    for (const auto &p : prefixes) {
        const QString category = QString::fromUtf8(p.category);
        // weightAllowance is checked directly, then judgeResult is checked against the same
        // allowance.
        EXPECT_EQ(LimitJudgement::weightAllowance(category), p.allowance) << p.category;
        // Against 1000 kg, 1101, 1500 and 500 are 101 to 500 kg off, so they pass only with 500.
        // 1100 is exactly 100 kg off and always passes; 1501 is over both allowances and always
        // fails.
        for (const auto &[measured, pass] : { std::pair { "1101", p.allowance == 500 },
                 std::pair { "1100", true }, std::pair { "1500", p.allowance == 500 },
                 std::pair { "1501", false }, std::pair { "500", p.allowance == 500 } }) {
            // Only the weight option is on here, so the other items are judged from default inputs
            // and are not checked.
            Input in;
            in.category = category;
            in.measureWeight = true;
            in.weight = { QStringLiteral("1000"), QString::fromLatin1(measured) };
            Result r;
            LimitJudgement::judgeResult(in, r);
            EXPECT_EQ(r.weight, pass ? 1 : 2) << p.category << " " << measured;
        }
    }
}

TEST(LimitJudgement, FendersPassWhenEachSideIsWithinItsAllowance)
{
    constexpr Result pass { true, true, true, true, 0, 1, 0, 0, 0, 0 };
    constexpr Result fail { true, true, true, true, 0, 2, 0, 0, 0, 0 };
    // A fender fails when either side exceeds its allowance. Unlike weight, an empty fender
    // reference reads as 0: ",,600,0" puts the left side 600 mm from 0 and fails, while ",,,"
    // compares 0 with 0 and passes.
    const Case cases[] = {
        { "50 mm new", 1, "H31", "1,1,1", "1,1,1", nullptr, "600,600,650,550", nullptr, pass },
        { "51 mm left", 1, "H31", "1,1,1", "1,1,1", nullptr, "600,600,651,600", nullptr, fail },
        { "51 mm right", 0, "H31", "1,1,1", "1,1,1", nullptr, "600,600,600,549", nullptr, fail },
        // The percentage allowance matters only for high boards.
        { "1% new", 1, "H31", "1,1,1", "1,1,1", nullptr, "10000,10000,10100,9900", nullptr, pass },
        { "1%+1 new", 1, "H31", "1,1,1", "1,1,1", nullptr, "10000,10000,10101,10000", nullptr,
            fail },
        { "2% in-service", 0, "H31", "1,1,1", "1,1,1", nullptr, "10000,10000,10200,9800", nullptr,
            pass },
        { "2%+1 in-service", 0, "H31", "1,1,1", "1,1,1", nullptr, "10000,10000,10000,9799", nullptr,
            fail },
        { "no reference", 0, "H31", "1,1,1", "1,1,1", nullptr, ",,600,0", nullptr, fail },
        { "no reference, no value", 0, "H31", "1,1,1", "1,1,1", nullptr, ",,,", nullptr, pass },
    };
    run(cases, std::size(cases));
}

TEST(LimitJudgement, CargoBoxChainStopsAtTheFirstFailure)
{
    // For the in-service "all pass" case, length is 100 mm off, within max(2 % of 6000 = 120,
    // 100), and width and height are within too. In "length fails new", 61 mm exceeds both 1 %
    // (60) and 50 mm. The later items then keep the preset 1 while cargo becomes 2.
    const Case cases[] = {
        { "all pass", 0, "H11", "1,1,1", "1,1,1", nullptr, nullptr, "6000,2400,600,6100,2350,640",
            { true, true, true, true, 0, 0, 1, 1, 1, 1 } },
        { "length fails new", 1, "H11", "1,1,1", "1,1,1", nullptr, nullptr,
            "6000,2400,600,6061,2400,600", { true, true, true, true, 0, 0, 2, 1, 1, 2 } },
        { "length 1% new", 1, "H11", "1,1,1", "1,1,1", nullptr, nullptr,
            "6000,2400,600,6060,2450,650", { true, true, true, true, 0, 0, 1, 1, 1, 1 } },
        { "width fails", 1, "H11", "1,1,1", "1,1,1", nullptr, nullptr,
            "6000,2400,600,6000,2451,600", { true, true, true, true, 0, 0, 1, 2, 1, 2 } },
        { "height fails in-service", 0, "H11", "1,1,1", "1,1,1", nullptr, nullptr,
            "6000,2400,600,6000,2400,701", { true, true, true, true, 0, 0, 1, 1, 2, 2 } },
        { "height 100 in-service", 0, "H11", "1,1,1", "1,1,1", nullptr, nullptr,
            "6000,2400,600,6000,2400,700", { true, true, true, true, 0, 0, 1, 1, 1, 1 } },
        { "no reference box", 0, "H11", "1,1,1", "1,1,1", nullptr, nullptr, ",,,,,",
            { true, true, true, true, 0, 0, 1, 1, 1, 1 } },
    };
    run(cases, std::size(cases));

    // Items after the first failure keep whatever the caller preset.
    Input in;
    // checkType is left at its default; the length reading of 7000 is 1000 mm off, which fails
    // under either allowance.
    in.measureCargobox = true;
    in.cargoLength = { QStringLiteral("6000"), QStringLiteral("7000") };
    in.cargoWidth = { QStringLiteral("2400"), QStringLiteral("9999") };
    in.cargoHeight = { QStringLiteral("600"), QStringLiteral("600") };
    Result r;
    // 7 and 8 are no result codes, so finding them unchanged proves that width and height were
    // skipped after length failed.
    r.cargoWidth = 7;
    r.cargoHeight = 8;
    LimitJudgement::judgeResult(in, r);
    EXPECT_EQ(r.cargoLength, 2);
    EXPECT_EQ(r.cargoWidth, 7);
    EXPECT_EQ(r.cargoHeight, 8);
    EXPECT_EQ(r.cargo, 2);

    // The overall cargo result is never set on success: a caller's other preset stays.
    in.cargoLength.measured = QStringLiteral("6000");
    in.cargoWidth.measured = QStringLiteral("2400");
    Result ok;
    // A marker value: cargo is only written on a failure, so 5 must survive a full pass.
    ok.cargo = 5;
    LimitJudgement::judgeResult(in, ok);
    EXPECT_EQ(ok.cargoLength, 1);
    EXPECT_EQ(ok.cargoWidth, 1);
    EXPECT_EQ(ok.cargoHeight, 1);
    EXPECT_EQ(ok.cargo, 5);
}

TEST(LimitJudgement, OptionsOffAreNotJudgedWhateverTheirValues)
{
    Input in;
    // Equal dimensions pass; the weight, fender and cargo readings would fail if judged, so
    // all-zero codes show the options were off by default.
    in.length = in.width = in.height = { QStringLiteral("1000"), QStringLiteral("1000") };
    in.weight = { QStringLiteral("1000"), QStringLiteral("9000") };
    in.leftFender = { QStringLiteral("600"), QStringLiteral("9000") };
    in.cargoLength = { QStringLiteral("6000"), QStringLiteral("1") };
    Result r;
    LimitJudgement::judgeResult(in, r);
    EXPECT_TRUE(same(r, passOnly)) << describe(r);
}

TEST(LimitJudgement, PercentBoundaryIsInclusiveForEveryWholeMillimetreReference)
{
    // Exactly P percent away passes for every reference, whatever float rounding
    // a division would bring; one millimetre further fails once the absolute
    // allowance is exceeded too.
    for (int checkType : { 0, 1 }) {
        // The same mapping as Case::checkType: new vehicles use 1 % and 50 mm, in-service vehicles
        // use 2 % and 100 mm.
        const int percent = checkType == 1 ? 1 : 2;
        const int allowance = checkType == 1 ? 50 : 100;
        // Steps of 100 make reference * percent / 100 an exact whole number of millimetres, so d
        // is the exact boundary.
        for (int reference = 100; reference <= 30000; reference += 100) {
            // For example, reference 12300 at 1 % gives d = 123.
            const int d = reference * percent / 100;
            for (int sign : { 1, -1 }) {
                Input in;
                in.checkType = checkType;
                in.length = { QString::number(reference), QString::number(reference + sign * d) };
                // Width and height copy the length pair while it is exactly d off, so they pass
                // throughout; only length is changed afterwards.
                in.width = in.height = in.length;
                Result r;
                LimitJudgement::judgeResult(in, r);
                EXPECT_TRUE(r.length) << checkType << " " << reference << " " << sign;

                in.length.measured = QString::number(reference + sign * (d + 1));
                Result beyond;
                LimitJudgement::judgeResult(in, beyond);
                // One millimetre past the percentage can still pass on the absolute allowance. At
                // 1 %, reference 4000 gives d + 1 = 41, which is within 50 and passes; reference
                // 12300 gives 124 and fails.
                EXPECT_EQ(beyond.length, d + 1 <= allowance)
                    << checkType << " " << reference << " " << sign;
            }
        }
    }
}
