#include "FrameBuilders.h"

#include "engine/Passage.h"
#include "engine/algorithms/FlatbedTrailerAnalyzer.h"

#include <gtest/gtest.h>

using frames::pass;
using frames::range;
using frames::shape;
using frames::usable;

namespace {

// A tractor cab (frames < 40, top 3500, reaching 1100 mm out) in front of a
// flat bed (top 1500, reaching 1250 mm out up to frame `bedEnd`) and a load
// (top 2600, reaching 1000 mm out) behind it. 50 mm per frame from 20000; with
// the overall length 9950 the search band is frames 30 … 99 of the left list.
std::vector<ScanFrame> flatbedSide(bool left, int count, int bedEnd = 199)
{
    std::vector<ScanFrame> list = pass(left, count);
    const double side = left ? 1.0 : -1.0;
    shape(list, [&](int i, ScanFrame &f) {
        if (i < 40) {
            f.top = 3500;
            f.points = { { side * 1100, 2000 }, { side * 1100, 3500 } };
            f.outerEdge = static_cast<int>(side * 1100);
        } else if (i <= bedEnd) {
            f.top = 1500;
            f.points = { { side * 1250, 1500 }, { 0, 1500 } };
            f.outerEdge = static_cast<int>(side * 1250);
        } else {
            f.top = 2600;
            f.points = { { side * 1000, 2600 }, { 0, 1500 } };
            f.outerEdge = static_cast<int>(side * 1000);
        }
    });
    return list;
}

Passage flatbed(int bedEnd = 199, int rightCount = 200)
{
    Passage p;
    p.left = flatbedSide(true, 200, bedEnd);
    p.right = flatbedSide(false, rightCount, bedEnd);
    p.length = 9950.0f;
    return p;
}

} // namespace

// ------------------------------------------------------- MeasureFlatbedTrailer

TEST(MeasureFlatbedTrailer, BedStartsAtTheStepOutwardsBeforeTheLevelTops)
{
    // The plateau opens at 40; the start steps back to 31 (450 mm of travel
    // before it) and then forward to the largest outward step of the bed
    // reach, between frames 39 and 40: s = 31 + 8.
    Passage p = flatbed();
    ASSERT_TRUE(FlatbedTrailerAnalyzer::MeasureFlatbedTrailer(p, 20, 800));
    EXPECT_EQ(p.trailerStart, 39);
    EXPECT_EQ(usable(p.left), range(39, 199));
    EXPECT_EQ(usable(p.right), range(39, 199));
    EXPECT_EQ(p.leftHeight, 3500);
    EXPECT_EQ(p.rightHeight, 3500);
    EXPECT_EQ(p.cargoWidth, 2500);
    EXPECT_EQ(p.cargoLength, 18050 - 10050);
}

struct PlateauCase {
    const char *name;
    int minPlateau;
    int start;
    int length;
};

class FlatbedPlateau : public ::testing::TestWithParam<PlateauCase>
{
};

// The bed is level over frames 40 … 60 only (the comparison frame lies 350 mm
// ahead, so plateaus at 40 reach 53 at most: 650 mm).
TEST_P(FlatbedPlateau, MinimumPlateauLength)
{
    const PlateauCase c = GetParam();
    Passage p = flatbed(60);
    ASSERT_TRUE(FlatbedTrailerAnalyzer::MeasureFlatbedTrailer(p, 20, c.minPlateau));
    EXPECT_EQ(p.trailerStart, c.start);
    EXPECT_EQ(p.cargoLength, 20000 - 50 * c.start - 10050);
    EXPECT_EQ(p.cargoLength, c.length);
}

// Container (500): the bed at 40 qualifies. Flatbed (800): only the load from
// 61 does; its start steps back to 52 and the reach above 2500 mm jumps at
// 60 -> 61: s = 52 + 8.
INSTANTIATE_TEST_SUITE_P(Lengths, FlatbedPlateau,
    ::testing::Values(
        PlateauCase { "container500", 500, 39, 8000 }, PlateauCase { "flatbed800", 800, 60, 6950 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MeasureFlatbedTrailer, LongerSideGivesTheLength)
{
    // The right record goes on to 9550: its bed length is 18050 - 9550.
    Passage p = flatbed(199, 210);
    ASSERT_TRUE(FlatbedTrailerAnalyzer::MeasureFlatbedTrailer(p, 20, 800));
    EXPECT_EQ(p.cargoLength, 18050 - 9550);
}

namespace {

// Tops rising 10 mm per frame: a slope of 0.2 everywhere, never level.
void ramp(std::vector<ScanFrame> &list)
{
    shape(list, [](int i, ScanFrame &f) { f.top = 1000 + 10 * (200 - i); });
}

} // namespace

TEST(MeasureFlatbedTrailer, OneFailingSideLeavesTheOther)
{
    Passage p = flatbed();
    ramp(p.right);
    p.right[3].usable = false;
    p.rightHeight = 0;
    ASSERT_TRUE(FlatbedTrailerAnalyzer::MeasureFlatbedTrailer(p, 20, 800));
    EXPECT_EQ(p.cargoLength, 8000);
    EXPECT_EQ(p.cargoWidth, 1250) << "the failed side adds nothing";
    EXPECT_EQ(p.rightHeight, 0);
    EXPECT_FALSE(p.right[3].usable) << "the failed side's frames are left alone";

    Passage q = flatbed();
    ramp(q.left);
    ASSERT_TRUE(FlatbedTrailerAnalyzer::MeasureFlatbedTrailer(q, 20, 800));
    EXPECT_EQ(q.cargoLength, 8000);
    EXPECT_EQ(q.leftHeight, 0);
    EXPECT_EQ(q.trailerStart, -1);
}

TEST(MeasureFlatbedTrailer, BothSidesFailing)
{
    Passage p = flatbed();
    ramp(p.left);
    ramp(p.right);
    p.cargoWidth = 9;
    p.leftHeight = 9;
    EXPECT_FALSE(FlatbedTrailerAnalyzer::MeasureFlatbedTrailer(p, 20, 800));
    EXPECT_EQ(p.cargoLength, 0);
    EXPECT_EQ(p.cargoWidth, 0);
    EXPECT_EQ(p.leftHeight, 0);
}

TEST(MeasureFlatbedTrailer, TooFewFramesOrStandingVehicle)
{
    Passage shortRight = flatbed(199, 199);
    shortRight.cargoWidth = 9;
    EXPECT_FALSE(FlatbedTrailerAnalyzer::MeasureFlatbedTrailer(shortRight, 20, 800));
    EXPECT_EQ(shortRight.cargoWidth, 9);

    Passage empty;
    EXPECT_FALSE(FlatbedTrailerAnalyzer::MeasureFlatbedTrailer(empty, 0, 800));

    // Every comparison frame at the same distance: no slope, so nothing is level.
    Passage standing = flatbed();
    standing.length = -20000.0f;
    for (auto *list : { &standing.left, &standing.right })
        shape(*list, [](int i, ScanFrame &f) { f.distance = i == 0 ? 20000 : 15000; });
    EXPECT_FALSE(FlatbedTrailerAnalyzer::MeasureFlatbedTrailer(standing, 20, 800));
}

// ---------------------------------------------------------- MeasureDumpFlatbed

namespace {

// Distances 20000 … 10050, overall length 9950: the bed reference frames lie
// between 11708.3 and 13366.7 (frames 133 … 165), the boundary is frame 132.
// Tractor frames (< 60) hold 25 points above the bed level, of which the
// fifth-wheel frames 40 … 59 only 2; the bed frames hold 30.
std::vector<ScanFrame> dumpSide(bool left, int count)
{
    std::vector<ScanFrame> list = pass(left, count);
    const double side = left ? 1.0 : -1.0;
    shape(list, [&](int i, ScanFrame &f) {
        const int high = i < 40 ? 25 : i < 60 ? 2 : 30;
        f.top = i < 60 ? 3400 : 1500;
        f.outerEdge = static_cast<int>(side * (i < 60 ? 1150 : 1250 + i % 3));
        for (int k = 0; k < high; ++k)
            f.points.push_back({ side * 10 * k, 1201 });
        f.points.push_back({ 0, 1200 }); // at the bed level: not above it
    });
    return list;
}

} // namespace

TEST(MeasureDumpFlatbed, BedStartsWhereFewPointsLieAboveTheBed)
{
    Passage p;
    p.left = dumpSide(true, 200);
    p.right = dumpSide(false, 210); // goes on to 9550
    p.length = 9950.0f;
    // Bed level 1500 - 300; the result is that + 250.
    EXPECT_FLOAT_EQ(FlatbedTrailerAnalyzer::MeasureDumpFlatbed(p), 1450.0f);

    // Counting runs from 132 down to frame 30 (the first 1500 mm are left out).
    EXPECT_EQ(p.left[132].bedPointCount, 30);
    EXPECT_EQ(p.left[133].bedPointCount, 0);
    EXPECT_EQ(p.left[30].bedPointCount, 25);
    EXPECT_EQ(p.left[29].bedPointCount, 0);
    EXPECT_EQ(p.right[142].bedPointCount, 30) << "right boundary: 9550 + L/3";
    EXPECT_EQ(p.right[143].bedPointCount, 0);

    // At 61 the three counts give 30; at 60 (2 + 30 + 30) / 3 = 20 in integers,
    // which is few enough: start 60.
    EXPECT_EQ(usable(p.left), range(60, 199));
    EXPECT_EQ(usable(p.right), range(60, 209));
    EXPECT_EQ(p.leftHeight, 1500);
    EXPECT_EQ(p.rightHeight, 1500);
    EXPECT_EQ(p.cargoWidth, 1252 + 1252);
    // The shorter side: left 17000 - 10050 (right 17000 - 9550).
    EXPECT_EQ(p.cargoLength, 6950);
}

TEST(MeasureDumpFlatbed, FewerThan200LeftFramesChangeNothing)
{
    Passage p;
    p.left = dumpSide(true, 199);
    p.right = dumpSide(false, 200);
    p.length = 9950.0f;
    EXPECT_EQ(FlatbedTrailerAnalyzer::MeasureDumpFlatbed(p), 0.0f);
    EXPECT_EQ(p.cargoLength, 0);
    EXPECT_EQ(p.cargoWidth, 0);
    EXPECT_EQ(p.leftHeight, 0);
    EXPECT_EQ(usable(p.left).size(), 199u);
}

TEST(MeasureDumpFlatbed, NoReferenceFramesOrNoBoundary)
{
    // A jump of the front distance over the reference stretch: nothing to average.
    Passage gap;
    gap.left = dumpSide(true, 200);
    gap.length = 9950.0f;
    shape(gap.left, [](int i, ScanFrame &f) { f.distance = i < 150 ? 20000 - 10 * i : 10050; });
    EXPECT_EQ(FlatbedTrailerAnalyzer::MeasureDumpFlatbed(gap), 0.0f);
    EXPECT_EQ(gap.cargoLength, 0);

    // Frames 1 … 198 all lie between last + L/6 and last + L/3 (frame 0 is
    // never looked at): no boundary, so the start stays 0 and the bed length
    // is 0 - last.
    Passage near;
    near.left = dumpSide(true, 200);
    near.left.back().distance = 5;
    near.length = 59970.0f; // reference stretch 10000 … 19995
    shape(near.left, [](int, ScanFrame &f) { f.top = 1500; });
    EXPECT_FLOAT_EQ(FlatbedTrailerAnalyzer::MeasureDumpFlatbed(near), 1450.0f);
    EXPECT_EQ(usable(near.left).size(), 200u);
    EXPECT_EQ(near.left[100].bedPointCount, 0);
    EXPECT_EQ(near.cargoLength, -5) << "the empty right side counts 0";
}
