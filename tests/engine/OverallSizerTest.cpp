/*
 * Tests OverallSizer on passages whose left frames hold a point at a chosen extent and height
 * 2000. The matching right frames hold the negated extent at height 1500, with the frames spaced
 * 100 mm apart from 30000. The tests check the width as the sum of the two sides' extents, the
 * height as the highest point, the length and travel remainder from distances, and the indexes of
 * the widest frames. Station settings written through WorkingDirectory switch the width method.
 */
#include "WorkingDirectory.h"

#include "engine/Passage.h"
#include "engine/algorithms/OverallSizer.h"

#include <gtest/gtest.h>

namespace {

ScanFrame frame(bool left, int distance, std::vector<PlanePoint> points)
{
    ScanFrame f;
    f.isLeft = left;
    f.distance = distance;
    f.points = std::move(points);
    return f;
}

// Left frames with the given extents, right frames mirrored, 100 mm apart.
Passage passageWithExtents(const std::vector<int> &extents)
{
    Passage p;
    int d = 30000;
    for (int e : extents) {
        p.left.push_back(frame(true, d, { { double(e), 1000 }, { 0, 2000 } }));
        p.right.push_back(frame(false, d, { { double(-e), 1000 }, { 0, 1500 } }));
        d -= 100;
    }
    return p;
}

class OverallSizerTest : public ::testing::Test
{
protected:
    WorkingDirectory wd;
};

TEST_F(OverallSizerTest, WidthFromTheWidestFramesHeightAndTravel)
{
    Passage p = passageWithExtents({ 1200, 1250, 1240, 1100 });
    // Frame 2's right distance of 0 must be skipped, so the nearest distance stays 29700 and the
    // length is 30000 − 29700 = 300.
    p.right[2].distance = 0; // a gap the nearest distance skips
    p.frontTravelStart = 30000;
    OverallSizer::ComputeOverallSize(p);
    EXPECT_FLOAT_EQ(p.width, 2500.0f);
    EXPECT_FLOAT_EQ(p.height, 2000.0f);
    EXPECT_FLOAT_EQ(p.length, 300.0f);
    EXPECT_EQ(p.travelRemainder, 30000 - 29700);
    // Index 1 holds the widest extent, 1250, and 1250 on each side gives the 2500 width.
    EXPECT_EQ(p.widestLeft, 1);
}

TEST_F(OverallSizerTest, MeanOfAboveAverageExtentsWhenMeasureStrIsZero)
{
    wd.writeStationFile("[Calibration]\nMeasureStr=0\n");
    Passage p = passageWithExtents({ 1000, 1000, 1200, 1300 });
    OverallSizer::ComputeOverallSize(p);
    // Average 1124.97 -> 1124; above it 1200 and 1300 -> 2500 / 2.001 -> 1249.
    EXPECT_FLOAT_EQ(p.width, 2.0f * 1249);
}

TEST_F(OverallSizerTest, MirrorFramesAndEmptyFramesDoNotCountButTheirHeightDoes)
{
    Passage p = passageWithExtents({ 1200, 1200 });
    p.left[0].mirror = true;
    p.left[0].points.push_back({ 2500, 3900 });
    p.left[1].mirror = true;
    OverallSizer::ComputeOverallSize(p);
    // Both left frames are mirrors, so only the right 1200 counts, while the mirror point at 3900
    // still sets the height.
    EXPECT_FLOAT_EQ(p.width, 1200.0f); // the left side counts 0
    EXPECT_FLOAT_EQ(p.height, 3900.0f);
}

TEST_F(OverallSizerTest, NoFramesGiveTheDefaultTravel)
{
    Passage p;
    p.frontTravelStart = 20000;
    OverallSizer::ComputeOverallSize(p);
    EXPECT_FLOAT_EQ(p.length, -30000.0f);
    EXPECT_FLOAT_EQ(p.width, 0.0f);
    // The remainder shows a default travel of 30000 when there are no frames.
    EXPECT_EQ(p.travelRemainder, 20000 - 30000);
}

TEST_F(OverallSizerTest, DumpTruckWidthComesFromTheRearHalf)
{
    // The front half is wider (a cab with mirrors); the rear half holds the body.
    Passage p = passageWithExtents({ 1400, 1400, 1400, 1200, 1250, 1220, 1230 });
    OverallSizer::ComputeOverallSizeDump(p);
    // Middle of 30000 .. 29400 is 29700; frames below it are 4, 5, 6.
    EXPECT_FLOAT_EQ(p.width, 2500.0f);
    EXPECT_EQ(p.widestLeft, 4);
    // Frame 4 holds the widest rear extent, 1250; the right index is offset by the seven left
    // frames.
    EXPECT_EQ(p.widestRight, 7 + 4);
}

} // namespace
