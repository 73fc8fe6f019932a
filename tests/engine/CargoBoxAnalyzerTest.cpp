#include "FrameBuilders.h"

#include "engine/Passage.h"
#include "engine/algorithms/CargoBoxAnalyzer.h"

#include <gtest/gtest.h>

using frames::pass;
using frames::range;
using frames::shape;
using frames::usable;

namespace {

// 200 frames a side, 50 mm apart from 20000 down to 10050, level mean height.
Passage levelBox(int count = 200)
{
    Passage p;
    p.left = pass(true, count);
    p.right = pass(false, count);
    for (auto *list : { &p.left, &p.right })
        shape(*list, [](int, ScanFrame &f) { f.meanHeight = 1000; });
    return p;
}

} // namespace

// ---------------------------------------------------------------- MeasureBaffles

struct FrameCountCase {
    int left;
    int right;
    bool result;
};

class BafflesFrameCount : public ::testing::TestWithParam<FrameCountCase>
{
};

TEST_P(BafflesFrameCount, NeedsTenWindowsOnBothSides)
{
    const FrameCountCase c = GetParam();
    Passage p;
    p.left = pass(true, c.left);
    p.right = pass(false, c.right);
    p.leftHeight = 77;
    p.rightHeight = 88;
    EXPECT_EQ(CargoBoxAnalyzer::MeasureBaffles(p, 20), c.result);
    if (!c.result) {
        // Rejected before anything is touched.
        EXPECT_EQ(p.leftHeight, 77);
        EXPECT_EQ(p.rightHeight, 88);
        EXPECT_EQ(usable(p.left).size(), p.left.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, BafflesFrameCount,
    ::testing::Values(FrameCountCase { 199, 200, false }, FrameCountCase { 200, 199, false },
        FrameCountCase { 0, 0, false }, FrameCountCase { 200, 200, true }));

TEST(MeasureBaffles, RejectsAWindowThatCannotSmooth)
{
    Passage p = levelBox();
    EXPECT_FALSE(CargoBoxAnalyzer::MeasureBaffles(p, 0));
    EXPECT_FALSE(CargoBoxAnalyzer::MeasureBaffles(p, -3));
}

TEST(MeasureBaffles, UsesTravelBandAndAveragesTopsPerSide)
{
    Passage p = levelBox();
    // Distances 20000 … 10050: first - 1500 = 18500 is frame 30, last + 500 = 10550
    // is frame 189; both limits are inside the measured travel.
    shape(p.left, [](int i, ScanFrame &f) { f.top = i; });
    shape(p.right, [](int i, ScanFrame &f) { f.top = 2 * i + 1; });

    // A one-frame window keeps the end-of-list slopes outside the band.
    ASSERT_TRUE(CargoBoxAnalyzer::MeasureBaffles(p, 1));
    EXPECT_EQ(usable(p.left), range(30, 189));
    EXPECT_EQ(usable(p.right), range(30, 189));
    EXPECT_EQ(p.leftHeight, 109); // (30 + … + 189) / 160 = 109.5, integer division
    EXPECT_EQ(p.rightHeight, 220); // (61 + … + 379) / 160
    EXPECT_EQ(p.left[0].smoothedHeight, 1000);
    EXPECT_EQ(p.left[198].smoothedHeight, 1000);
    EXPECT_EQ(p.left[199].smoothedHeight, 0) << "no full window after n - w";
}

TEST(MeasureBaffles, DropsFramesAboveTheMeanHeight)
{
    Passage p = levelBox();
    // Odd frames carry a load above the boards: higher mean height and top.
    for (auto *list : { &p.left, &p.right }) {
        shape(*list, [](int i, ScanFrame &f) {
            f.meanHeight = i % 2 ? 1300 : 1000;
            f.top = i % 2 ? 4000 : 1500 + i % 4;
        });
    }
    ASSERT_TRUE(CargoBoxAnalyzer::MeasureBaffles(p, 2));
    for (int i : usable(p.left))
        EXPECT_EQ(i % 2, 0) << i;
    // Even frames 30 … 188: tops alternate 1500 and 1502.
    EXPECT_EQ(p.leftHeight, 1501);
    EXPECT_EQ(p.rightHeight, 1501);
}

TEST(MeasureBaffles, SlopeOfTheSmoothedHeight)
{
    Passage p = levelBox();
    // The board drops by 400 mm at frame 100; frames 66 and 67 share a distance.
    for (auto *list : { &p.left, &p.right }) {
        shape(*list, [](int i, ScanFrame &f) {
            f.meanHeight = i < 100 ? 1000 : 600;
            f.top = 1234;
        });
        (*list)[67].distance = (*list)[66].distance;
    }
    p.left[1].distance = p.left[0].distance; // frame 0 keeps slope 0 when standing

    ASSERT_TRUE(CargoBoxAnalyzer::MeasureBaffles(p, 20));
    const auto &f = p.left;
    EXPECT_EQ(f[0].slope, 0.0f);
    // Frames 61 … 80 see the drop in their second window: slope = 20 (i - 60) / 1000.
    EXPECT_FLOAT_EQ(f[65].slope, 0.1f);
    EXPECT_FLOAT_EQ(f[75].slope, 0.3f);
    EXPECT_FLOAT_EQ(f[66].slope, f[65].slope) << "standing distance keeps the previous slope";
    EXPECT_FLOAT_EQ(f[95].slope, 0.1f);
    EXPECT_FLOAT_EQ(f[120].slope, 0.0f);
    // Windows that reach past the last smoothed frame compare against 0.
    EXPECT_FLOAT_EQ(f[170].slope, 0.6f);
    EXPECT_FLOAT_EQ(f[185].slope, 0.0f) << "no slope for i >= n - w";

    // Usable: the lower board 100 … 159 and the frames without slope 180 … 189.
    std::vector<int> expected = range(100, 159);
    for (int i = 180; i <= 189; ++i)
        expected.push_back(i);
    EXPECT_EQ(usable(p.left), expected);
    EXPECT_EQ(p.leftHeight, 1234);
}

TEST(MeasureBaffles, FailsWhenNoFrameIsLeft)
{
    // 200 frames over 150 mm of travel: no frame is 1500 mm past the start.
    Passage p = levelBox();
    for (auto *list : { &p.left, &p.right })
        shape(*list, [](int i, ScanFrame &f) { f.distance = 20000 - i * 150 / 200; });
    EXPECT_FALSE(CargoBoxAnalyzer::MeasureBaffles(p, 20));
    EXPECT_EQ(p.leftHeight, 0);
    EXPECT_EQ(p.rightHeight, 0);
}

// -------------------------------------------------------------- MeasureCargoFloor

namespace {

// A box 2400 mm wide between outer edges +1200 (left) and -1200 (right).
Passage boxWithFloor()
{
    Passage p;
    p.left = pass(true, 30, 20000, 100);
    p.right = pass(false, 30, 20000, 100);
    auto fill = [](int, ScanFrame &f) {
        f.outerEdge = f.isLeft ? 1200 : -1200;
        f.points = {
            { 1100, 2000 }, // wall, outside the inner band
            { 1000, 3000 }, // exactly 200 mm inside: not inner
            { -1000, 3000 }, // the same on the right wall
            { 0, 800.9 }, { 300, 799.6 }, { -300, 200.5 }, // loose object below the floor mean
        };
    };
    shape(p.left, fill);
    shape(p.right, fill);
    return p;
}

} // namespace

TEST(MeasureCargoFloor, FloorIsTheMeanOfPointsAboveTheInnerMean)
{
    Passage p = boxWithFloor();
    p.left[3].usable = false;
    p.left[3].points = { { 0, 9000 } }; // unusable frames do not count
    ASSERT_TRUE(CargoBoxAnalyzer::MeasureCargoFloor(p));
    // Inner mean: sums truncated after every addition, 1799 per frame -> 599.
    // Above it: 800 + 799.6 -> 1599 per frame -> 799 (the exact mean is 800.25).
    EXPECT_EQ(p.floorOffset, 799);
    EXPECT_EQ(p.cargoWidth, 2400);
}

TEST(MeasureCargoFloor, FailuresLeaveWidthAndFloorAtZero)
{
    struct Case {
        const char *name;
        std::function<void(Passage &)> change;
    };
    const Case cases[] = {
        { "no usable right frame",
            [](Passage &p) { shape(p.right, [](int, ScanFrame &f) { f.usable = false; }); } },
        { "no usable left frame",
            [](Passage &p) { shape(p.left, [](int, ScanFrame &f) { f.usable = false; }); } },
        { "floor points within 200 mm of a wall",
            [](Passage &p) {
                for (auto *list : { &p.left, &p.right })
                    shape(*list, [](int, ScanFrame &f) {
                        f.points = { { 1050, 500 }, { -1000, 500 } };
                    });
            } },
        { "no frames", [](Passage &p) { p.left.clear(); } },
    };
    for (const Case &c : cases) {
        Passage p = boxWithFloor();
        p.floorOffset = 5;
        p.cargoWidth = 6;
        c.change(p);
        EXPECT_FALSE(CargoBoxAnalyzer::MeasureCargoFloor(p)) << c.name;
        EXPECT_EQ(p.floorOffset, 0) << c.name;
        EXPECT_EQ(p.cargoWidth, 0) << c.name;
    }
}

TEST(MeasureCargoFloor, ShortProfileGivesNoLength)
{
    // Only frames 10 … 15 are 1000 mm past the start: 6 profile samples.
    Passage p = boxWithFloor();
    p.left.resize(16);
    p.cargoLength = 999;
    ASSERT_TRUE(CargoBoxAnalyzer::MeasureCargoFloor(p));
    EXPECT_EQ(p.cargoLength, 0);
    EXPECT_EQ(p.floorOffset, 799);
}

// ------------------------------------------------------------- MeasureCargoLength

namespace {

// Left frames 100 mm apart from 20000; frame i >= 10 gives profile sample i - 10.
Passage floorProfile(const std::vector<double> &heights)
{
    Passage p;
    p.left = pass(true, static_cast<int>(heights.size()) + 10, 20000, 100);
    for (size_t k = 0; k < heights.size(); ++k)
        p.left[k + 10].points = { { 0, heights[k] } };
    // The first ten frames are within 1000 mm of the start and never sampled.
    for (int i = 0; i < 10; ++i)
        p.left[i].points = { { 0, 5000 } };
    return p;
}

} // namespace

TEST(MeasureCargoLength, LengthOfTheLevelStretchBelowItsMean)
{
    // 20 samples; 3 is a step of 2200 mm over 500 mm (excluded), 0 lies above
    // the flat mean and is removed, 13 lies above it but among the last six.
    std::vector<double> h(20, 800);
    h[0] = 1500;
    h[3] = 3000;
    h[13] = 1000;
    Passage p = floorProfile(h);
    ASSERT_TRUE(CargoBoxAnalyzer::MeasureCargoLength(p, -1200, 1200));
    // Samples 1 … 13 remain: 18900 - 17700.
    EXPECT_EQ(p.cargoLength, 1200);
}

TEST(MeasureCargoLength, InnerBandIsStrict)
{
    std::vector<double> h(20, 800);
    Passage p = floorProfile(h);
    // The walls at -1200/+1200 leave -1000 < x < 1000: a point at 1000 is not inner.
    shape(p.left, [](int, ScanFrame &f) {
        for (PlanePoint &pt : f.points)
            pt.x = 1000;
    });
    p.cargoLength = 42;
    EXPECT_FALSE(CargoBoxAnalyzer::MeasureCargoLength(p, -1200, 1200));
    EXPECT_EQ(p.cargoLength, 42) << "a failed search leaves the length to the caller";
}

TEST(MeasureCargoLength, StandingVehicleGivesNoLevelSample)
{
    std::vector<double> h(20, 800);
    Passage p = floorProfile(h);
    shape(p.left, [](int i, ScanFrame &f) { f.distance = i < 10 ? 20000 : 15000; });
    EXPECT_FALSE(CargoBoxAnalyzer::MeasureCargoLength(p, -1200, 1200));
}
