#include "FrameBuilders.h"

#include "engine/Passage.h"
#include "engine/algorithms/TrailerAnalyzer.h"

#include <gtest/gtest.h>

using frames::pass;
using frames::range;
using frames::shape;
using frames::StationDir;
using frames::usable;

namespace {

// 200 frames a side from 20000 down to 10050 (50 mm apart), overall length
// 9950: the search band is 18500 >= d >= 15025, frames 30 … 99.
Passage tractorTrailer(int leftRise, int rightRise)
{
    Passage p;
    p.left = pass(true, 200);
    p.right = pass(false, 200);
    p.length = 9950.0f;
    auto body = [](int rise) {
        return [rise](int i, ScanFrame &f) {
            f.meanHeight = i < rise ? 1500 : 3500;
            f.top = i < rise ? 3200 : 4000 + i % 7;
            const int edges[] = { 1200, 1250, 1300, 1250 };
            const int edge = edges[i % 4];
            f.outerEdge = f.isLeft ? edge : -edge;
        };
    };
    shape(p.left, body(leftRise));
    shape(p.right, body(rightRise));
    return p;
}

} // namespace

// ------------------------------------------------------------ MeasureBoxTrailer

TEST(MeasureBoxTrailer, TrailerStartsAfterTheSteepestRiseInTheBand)
{
    StationDir station("");
    Passage p = tractorTrailer(60, 50);
    ASSERT_TRUE(TrailerAnalyzer::MeasureBoxTrailer(p, 20));
    EXPECT_EQ(p.trailerStart, 60);
    EXPECT_EQ(usable(p.left), range(60, 199));
    EXPECT_EQ(usable(p.right), range(50, 199));
    EXPECT_EQ(p.leftHeight, 4006);
    EXPECT_EQ(p.rightHeight, 4006);
    EXPECT_EQ(p.cargoWidth, 2600); // MeasureStr defaults to 1: largest edges
    // The longer side: right 17500 - 10050.
    EXPECT_EQ(p.cargoLength, 7450);
}

TEST(MeasureBoxTrailer, RisesOutsideTheBandAreIgnored)
{
    StationDir station("");
    // Frame 25 lies in the first 1500 mm, frame 150 in the rear half.
    for (int rise : { 25, 150 }) {
        Passage p = tractorTrailer(rise, rise);
        ASSERT_TRUE(TrailerAnalyzer::MeasureBoxTrailer(p, 20));
        EXPECT_EQ(p.trailerStart, 0) << rise;
        EXPECT_EQ(usable(p.left).size(), 200u) << rise;
        EXPECT_EQ(p.cargoLength, 20000 - 10050) << rise;
    }
}

TEST(MeasureBoxTrailer, NeverRisingMeanHeightMakesTheWholeVehicleTheTrailer)
{
    StationDir station("");
    Passage p = tractorTrailer(0, 0);
    shape(p.left, [](int i, ScanFrame &f) { f.meanHeight = 4000 - i; }); // falls only
    p.left[10].usable = false;
    ASSERT_TRUE(TrailerAnalyzer::MeasureBoxTrailer(p, 20));
    EXPECT_EQ(p.trailerStart, 0);
    EXPECT_EQ(usable(p.left).size(), 200u);
    EXPECT_EQ(p.cargoLength, 9950);
}

TEST(MeasureBoxTrailer, WidthFromAboveAverageEdgesWhenMeasureStrIsZero)
{
    StationDir station("0");
    Passage p = tractorTrailer(60, 60);
    ASSERT_TRUE(TrailerAnalyzer::MeasureBoxTrailer(p, 20));
    // 140 edges cycling 1200, 1250, 1300, 1250: 175000 / 140.001 -> 1249 (the
    // count starts at 0.001), so the 1250s count as wide: 133000 / 105.001 -> 1266.
    EXPECT_EQ(p.cargoWidth, 1266 - (-1266));
}

TEST(MeasureBoxTrailer, StandingFramesUseTheNextMovingFrame)
{
    StationDir station("");
    Passage p = tractorTrailer(60, 60);
    // Frames 55 … 59 stand at one distance: the slope of 55 is taken to 60.
    for (auto *list : { &p.left, &p.right }) {
        for (int i = 56; i <= 59; ++i)
            (*list)[i].distance = (*list)[55].distance;
    }
    ASSERT_TRUE(TrailerAnalyzer::MeasureBoxTrailer(p, 20));
    EXPECT_EQ(p.trailerStart, 56);
}

TEST(MeasureBoxTrailer, BadListsFailOrStayCalm)
{
    StationDir station("");
    Passage shortLeft = tractorTrailer(60, 60);
    shortLeft.left.resize(199);
    shortLeft.cargoLength = 5;
    EXPECT_FALSE(TrailerAnalyzer::MeasureBoxTrailer(shortLeft, 20));
    EXPECT_EQ(shortLeft.cargoLength, 5);
    EXPECT_EQ(shortLeft.trailerStart, -1);

    Passage empty;
    EXPECT_FALSE(TrailerAnalyzer::MeasureBoxTrailer(empty, 0));

    // A vehicle standing still: no slope anywhere.
    Passage standing = tractorTrailer(60, 60);
    standing.length = 0.0f;
    for (auto *list : { &standing.left, &standing.right })
        shape(*list, [](int, ScanFrame &f) { f.distance = 12000; });
    ASSERT_TRUE(TrailerAnalyzer::MeasureBoxTrailer(standing, 20));
    EXPECT_EQ(standing.trailerStart, 0);
    EXPECT_EQ(standing.cargoLength, 0);
}

// ---------------------------------------------------------- MeasureStakeTrailer

namespace {

// Stake trailer: walls at +-1250, so the inner band is -1050 < x < 1050. The
// cab (frames < 30) stands far above the floor; `middle(i)` gives the inner
// height of the other frames. Frames 67 … 199 (distance below 16684) make the
// floor; they are kept at 1000.
Passage stakeTrailer(const std::function<double(int)> &middle)
{
    Passage p;
    p.left = pass(true, 200);
    p.right = pass(false, 200);
    p.length = 9950.0f;
    auto fill = [&](int i, ScanFrame &f) {
        f.outerEdge = f.isLeft ? 1250 + i % 3 : -1250 - i % 5;
        f.top = 2000 + i;
        const double y = i < 30 ? 3000 : i >= 67 ? 1000 : middle(i);
        f.points = { { 1200, 2500 }, { -400, y }, { 400, y }, { -1200, 2500 } };
    };
    shape(p.left, fill);
    shape(p.right, fill);
    return p;
}

} // namespace

struct StakeCase {
    const char *name;
    int risePerFrame; // the middle falls towards the rear from 1100 at frame 30
    int start;
    int length;
};

class StakePlateau : public ::testing::TestWithParam<StakeCase>
{
};

TEST_P(StakePlateau, FirstLevelStretchLongerThan500mm)
{
    const StakeCase c = GetParam();
    Passage p = stakeTrailer([&](int i) { return 1100.0 - c.risePerFrame * (i - 30); });
    ASSERT_TRUE(TrailerAnalyzer::MeasureStakeTrailer(p));
    EXPECT_EQ(p.trailerStart, c.start);
    EXPECT_EQ(p.cargoLength, c.length);
    EXPECT_EQ(usable(p.left), range(c.start, 199));
    // Right frames count from the distance of the left start frame.
    EXPECT_EQ(usable(p.right), range(c.start, 199));
    EXPECT_EQ(p.leftHeight, 2199);
    EXPECT_EQ(p.rightHeight, 2199);
    EXPECT_EQ(p.cargoWidth, 1252 + 1254);
    EXPECT_EQ(p.floorOffset, 0);
}

// A slope of exactly 0.5 over 300 mm is not level; the floor (frame 67 on)
// then gives the plateau: 16650 - 10050 + 80.
INSTANTIATE_TEST_SUITE_P(Slopes, StakePlateau,
    ::testing::Values(StakeCase { "level", 0, 30, 8530 }, StakeCase { "slope048", 24, 30, 8530 },
        StakeCase { "slope050", 25, 67, 6680 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MeasureStakeTrailer, GapInTheProfileRestartsThePlateau)
{
    // The middle is level from frame 30, but frames 35 … 39 have no inner
    // points: the 300 mm gap after frame 34 closes the plateau, which opens
    // again at 40 and is accepted 550 mm later.
    Passage p = stakeTrailer([](int) { return 1100.0; });
    for (int i = 35; i <= 39; ++i)
        p.left[i].points = { { 1200, 2500 } };
    ASSERT_TRUE(TrailerAnalyzer::MeasureStakeTrailer(p));
    EXPECT_EQ(p.trailerStart, 40);
    EXPECT_EQ(p.cargoLength, 18000 - 10050 + 80);
}

TEST(MeasureStakeTrailer, ProfileKeepsFramesNearTheFloorOnly)
{
    // Frames 30 … 66 stand 200 mm above the floor or more: no plateau in the band
    // is left, frames 67 on start the body.
    Passage p = stakeTrailer([](int) { return 1200.0; });
    ASSERT_TRUE(TrailerAnalyzer::MeasureStakeTrailer(p));
    EXPECT_EQ(p.trailerStart, 67);
    EXPECT_EQ(p.left[80].meanHeight, 1000) << "profile frames take the middle height";
    EXPECT_EQ(p.left[50].meanHeight, 0);
}

TEST(MeasureStakeTrailer, WithoutPlateauAllFramesCount)
{
    // The middle falls 0.8 mm per mm of travel: in the band it stays far above
    // the floor mean, so no profile sample lies there.
    Passage p = stakeTrailer([](int) { return 1000.0; });
    shape(p.left, [](int i, ScanFrame &f) {
        if (i >= 30)
            f.points = { { 0, 1000.0 - 40 * (i - 30) } };
    });
    p.right[5].usable = false;
    p.cargoLength = 77;
    ASSERT_TRUE(TrailerAnalyzer::MeasureStakeTrailer(p));
    EXPECT_EQ(p.cargoLength, 0);
    EXPECT_EQ(usable(p.left).size(), 200u);
    EXPECT_EQ(usable(p.right).size(), 200u);
    EXPECT_EQ(p.leftHeight, 2199);
    EXPECT_EQ(p.trailerStart, -1);
}

TEST(MeasureStakeTrailer, MissingDataFails)
{
    struct Case {
        const char *name;
        std::function<void(Passage &)> change;
    };
    const Case cases[] = {
        { "no left frames", [](Passage &p) { p.left.clear(); } },
        { "no right frames", [](Passage &p) { p.right.clear(); } },
        { "right vehicle standing",
            [](Passage &p) { shape(p.right, [](int, ScanFrame &f) { f.distance = 15000; }); } },
        { "no floor points",
            [](Passage &p) {
                shape(p.left, [](int, ScanFrame &f) { f.points = { { 1100, 500 } }; });
            } },
    };
    for (const Case &c : cases) {
        Passage p = stakeTrailer([](int) { return 1000.0; });
        p.floorOffset = 3;
        p.cargoWidth = 4;
        c.change(p);
        EXPECT_FALSE(TrailerAnalyzer::MeasureStakeTrailer(p)) << c.name;
        EXPECT_EQ(p.floorOffset, 0) << c.name;
        EXPECT_EQ(p.cargoWidth, 0) << c.name;
    }
}
