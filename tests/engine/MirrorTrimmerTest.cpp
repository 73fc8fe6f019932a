/*
 * Tests MirrorTrimmer on synthetic left and right scan frames: trimming frames at the vehicle's
 * ends, and flagging or trimming mirror frames near the front. frame() builds one frame of body
 * points close to the centre line plus a single outer-edge point, and approaching() lines such
 * frames up with falling distances. The fixture holds a WorkingDirectory, so a test can write
 * station settings before it calls the trimmer, together with an empty Passage. Each test checks
 * the frame counts or the mirror flags that remain.
 */
#include "WorkingDirectory.h"

#include "engine/Passage.h"
#include "engine/algorithms/MirrorTrimmer.h"

#include <gtest/gtest.h>

namespace {

// A frame with `body` points near the vehicle's centre line and its outer edge at `edge`.
ScanFrame frame(bool left, int distance, int body = 10, int edge = 1250)
{
    ScanFrame f;
    f.isLeft = left;
    f.distance = distance;
    for (int i = 0; i < body; ++i)
        f.points.push_back({ left ? 100.0 : -100.0, 1500.0 + i });
    // The edge point sits at height 2000, above the body points at 1500 and up, and outerEdge is
    // set to the same x.
    f.points.push_back({ double(edge), 2000.0 });
    // The edge point lies outside the body corridor and above the height limit.
    f.outerEdge = edge;
    return f;
}

std::vector<ScanFrame> approaching(bool left, int n, int start = 30000, int step = 40)
{
    std::vector<ScanFrame> frames;
    for (int i = 0; i < n; ++i)
        frames.push_back(frame(left, start - step * i, 10, left ? 1250 : -1250));
    return frames;
}

class MirrorTrimmerTest : public ::testing::Test
{
protected:
    WorkingDirectory wd;
    Passage p;
};

TEST_F(MirrorTrimmerTest, DistanceJumpCutsOnlyRecordsOfMoreThan100Frames)
{
    for (int n : { 100, 101 }) {
        Passage passage;
        passage.left = approaching(true, n);
        for (int i = 10; i < n; ++i)
            passage.left[i].distance += 941; // 541 mm beyond the first frame from frame 10 on
        MirrorTrimmer::TrimBodyEnds(passage);
        // Only the 101-frame record is cut, down to 91 frames, which is 101 − 10.
        EXPECT_EQ(int(passage.left.size()), n == 100 ? 100 : 91) << n;
    }
}

TEST_F(MirrorTrimmerTest, FrontFramesNeedSevenBodyPointsOnTheLeftAndOneOnTheRight)
{
    p.left = approaching(true, 20);
    p.left[0] = frame(true, p.left[0].distance, 6);
    p.left[1] = frame(true, p.left[1].distance, 7);
    p.right = approaching(false, 20);
    p.right[0] = frame(false, p.right[0].distance, 0, -1250);
    p.right[1] = frame(false, p.right[1].distance, 1, -1250);
    MirrorTrimmer::TrimBodyEnds(p);
    // Left frame 0 (6 body points) is dropped but frame 1 (7) is kept; right frame 0 (0 points) is
    // dropped but frame 1 (1 point) is kept.
    EXPECT_EQ(p.left.size(), 19u);
    EXPECT_EQ(p.right.size(), 19u);
}

TEST_F(MirrorTrimmerTest, RecedingVehiclesAreTrimmedFromTheEnd)
{
    // Distances rise, so the vehicle recedes; frames 18 and 19 have only 2 body points each and
    // are cut from the end.
    for (int i = 0; i < 20; ++i)
        p.left.push_back(frame(true, 10000 + 40 * i, i >= 18 ? 2 : 10));
    MirrorTrimmer::TrimBodyEnds(p);
    EXPECT_EQ(p.left.size(), 18u);
}

TEST_F(MirrorTrimmerTest, MeasureStartOneKeepsEveryFrameButStillFlagsMirrors)
{
    wd.writeStationFile("[Calibration]\nMeasureStart =1\n");
    p.left = approaching(true, 200, 30000, 105);
    // Frame 0 has no body points and would be trimmed without MeasureStart = 1.
    p.left[0] = frame(true, p.left[0].distance, 0);
    for (int i = 5; i <= 8; ++i)
        p.left[i].outerEdge = 1400;
    MirrorTrimmer::TrimMirrors(p);
    EXPECT_EQ(p.left.size(), 200u);
    int flagged = 0;
    for (const ScanFrame &f : p.left)
        flagged += f.mirror;
    EXPECT_EQ(flagged, 4);
}

TEST_F(MirrorTrimmerTest, FlagsTheFramesWiderThanTheFrontZoneAverage)
{
    for (bool left : { true, false }) {
        Passage passage;
        passage.frames(left) = approaching(left, 200, 30000, 105);
        auto &f = passage.frames(left);
        for (int i = 5; i <= 8; ++i)
            f[i].outerEdge = left ? 1400 : -1400;
        // 1600 is wider than frames 5–8, but frame 150 lies outside the front zone, so it must
        // stay unflagged.
        f[150].outerEdge = left ? 1600 : -1600; // far behind the front zone
        MirrorTrimmer::FlagMirrors(passage, left);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(f[i].mirror, i >= 5 && i <= 8) << left << " frame " << i;
    }
}

TEST_F(MirrorTrimmerTest, WindowedFlagsTheWidestWindowOfTheFrontHalf)
{
    p.left = approaching(true, 100, 30000, 40);
    // Only points are added here, not outerEdge, so the windowed search must find the mirror from
    // the point data.
    for (int i = 20; i <= 23; ++i)
        p.left[i].points.push_back({ 1400.0, 1000.0 });
    MirrorTrimmer::FlagMirrorsWindowed(p, true);
    // Best window starts at the first frame whose 320 mm window reaches the mirror.
    int first = -1, last = -1;
    for (int i = 0; i < 100; ++i) {
        if (p.left[i].mirror) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 20);
    EXPECT_GE(last, 23);
    EXPECT_LT(last, 40);
}

TEST_F(MirrorTrimmerTest, WindowedFindsNoCandidateOnShortTravel)
{
    // Steps of 40 mm over 15 frames give 14 × 40 = 560 mm of travel.
    p.left = approaching(true, 15, 30000, 40); // 560 mm of travel
    p.left[3].points.push_back({ 1900.0, 1000.0 });
    MirrorTrimmer::TrimMirrorsWindowed(p);
    for (const ScanFrame &f : p.left)
        EXPECT_FALSE(f.mirror);
}

TEST_F(MirrorTrimmerTest, EmptyAndTinyListsAreSafe)
{
    MirrorTrimmer::TrimMirrors(p);
    MirrorTrimmer::TrimMirrorsWindowed(p);
    p.left.push_back(frame(true, 0));
    p.right.push_back(frame(false, 0, 0, -1250));
    MirrorTrimmer::TrimMirrors(p);
    MirrorTrimmer::TrimMirrorsWindowed(p);
    // The lone right frame has no body points, so the calls are expected to remove it.
    EXPECT_TRUE(p.right.empty());
}

TEST(SideExtent, IsTheOwnSideExtentAsAPositiveValue)
{
    ScanFrame l;
    l.isLeft = true;
    // 1250.7 truncates to 1250; the −300 point on the other side of the centre line does not
    // count.
    l.points = { { -300, 1 }, { 1250.7, 2 } };
    ScanFrame r;
    r.points = { { 300, 1 }, { -1250.7, 2 } };
    ScanFrame otherSide;
    otherSide.isLeft = true;
    otherSide.points = { { -500, 1 } };
    EXPECT_EQ(MirrorTrimmer::SideExtent(l), 1250);
    EXPECT_EQ(MirrorTrimmer::SideExtent(r), 1250);
    // A left frame with only negative x has no extent on its own side.
    EXPECT_EQ(MirrorTrimmer::SideExtent(otherSide), 0);
}

} // namespace
