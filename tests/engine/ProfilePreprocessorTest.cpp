/*
 * Tests the conversion of one scanner frame of beam ranges into plane points, the rounded beam
 * angle tables, and the filling of missing frame distances. scanner() builds a geometry whose beam
 * window starts at 265, mounted 4500 mm up at offset -1708 for the left side or +1708 for the
 * right, with a flat background. convert runs ConvertFrame into a fresh frame of the same side.
 * The expected coordinates are recomputed from the same cosine and sine tables.
 */
#include "engine/algorithms/ProfilePreprocessor.h"
#include "engine/Passage.h"
#include "foundation/BeamTables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

ScannerGeometry scanner(bool left, int beams, int background = 6000)
{
    ScannerGeometry g;
    g.isLeft = left;
    g.firstBeam = 265;
    g.lastBeam = 265 + beams;
    g.beamCount = beams;
    g.offset = left ? -1708 : 1708;
    g.height = 4500;
    g.background.assign(beams, background);
    return g;
}

ScanFrame convert(const ScannerGeometry &g, const std::vector<int> &beams)
{
    ScanFrame f;
    f.isLeft = g.isLeft;
    ProfilePreprocessor::ConvertFrame(beams, &g, &f);
    return f;
}

TEST(BeamTables, HoldTheRoundedBeamAngles)
{
    // Entries are rounded to five decimals: cos at 528 is the negative of cos at 0, and index 264
    // has cos 0 and sin 1.
    EXPECT_DOUBLE_EQ(BeamCosTable[0], 0.99613);
    EXPECT_DOUBLE_EQ(BeamSinTable[0], -0.08785);
    EXPECT_DOUBLE_EQ(BeamSinTable[14], 0.0);
    EXPECT_DOUBLE_EQ(BeamCosTable[264], 0.0);
    EXPECT_DOUBLE_EQ(BeamSinTable[264], 1.0);
    EXPECT_DOUBLE_EQ(BeamCosTable[528], -0.99613);
}

TEST(ConvertFrame, BeamsAtTheBackgroundGiveNoPoints)
{
    for (bool left : { true, false }) {
        const auto g = scanner(left, 235);
        // 5950 lies within 100 mm of the 6000 background, so every beam counts as empty lane; an
        // empty frame keeps outerEdge at -9999 for the left side and 9999 for the right, with top
        // and meanHeight 0.
        const ScanFrame f = convert(g, std::vector<int>(235, 5950));
        EXPECT_TRUE(f.points.empty());
        EXPECT_EQ(f.outerEdge, left ? -9999 : 9999);
        EXPECT_EQ(f.top, 0);
        EXPECT_EQ(f.meanHeight, 0);
    }
}

TEST(ConvertFrame, PointsFollowTheScannerGeometry)
{
    const auto left = scanner(true, 235);
    const auto right = scanner(false, 235);
    const std::vector<int> beams(235, 3000);
    const ScanFrame l = convert(left, beams);
    const ScanFrame r = convert(right, beams);
    ASSERT_EQ(l.points.size(), 235u);
    ASSERT_EQ(r.points.size(), 235u);
    // Beam 300 of a scanner 4500 mm up.
    const int k = 300;
    const double c = BeamCosTable[k], s = BeamSinTable[k];
    // Left x is range times cosine minus the offset (+1708 for -1708), and y is the height minus
    // range times sine, both truncated toward zero; the right side negates x.
    EXPECT_EQ(l.points[k - 265].x, std::trunc(3000 * c + 1708));
    EXPECT_EQ(l.points[k - 265].y, std::trunc(4500 - 3000 * s));
    EXPECT_EQ(r.points[k - 265].x, std::trunc(-3000 * c - 1708));
    EXPECT_GT(l.outerEdge, 0);
    EXPECT_LT(r.outerEdge, 0);
    EXPECT_EQ(l.outerEdge, -r.outerEdge);
    // top is the largest truncated y, and meanHeight is the integer mean of the truncated y over
    // all points.
    int top = 0;
    long long sum = 0;
    for (const PlanePoint &p : l.points) {
        top = std::max(top, int(p.y));
        sum += int(p.y);
    }
    EXPECT_EQ(l.top, top);
    EXPECT_EQ(l.meanHeight, int(sum / 235));
}

TEST(ConvertFrame, SmallGroupsFarFromOthersAreRemoved)
{
    const auto g = scanner(true, 235);
    std::vector<int> beams(235, 6000);
    // A body of 40 beams at the top of the window, a stray group of 5 beams
    // 30 positions below it, and a group of 8 further down.
    for (int i = 190; i < 230; ++i)
        beams[i] = 3000;
    for (int i = 150; i < 155; ++i)
        beams[i] = 3000;
    for (int i = 100; i < 108; ++i)
        beams[i] = 3000;
    const ScanFrame f = convert(g, beams);
    // Finds a kept point by the x that beam position pos would produce at range 3000.
    auto has = [&](int pos) {
        const int k = 265 + pos;
        const double x = std::trunc(3000 * BeamCosTable[k] + 1708);
        for (const PlanePoint &p : f.points) {
            if (p.x == x)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(has(200));
    // The five beams open a group only after a boundary; met by the next gap
    // with fewer than six members they go.
    EXPECT_FALSE(has(152));
    EXPECT_TRUE(has(103));
}

TEST(ConvertFrame, OnePointKeepsMeanHeightZero)
{
    auto g = scanner(true, 2);
    // The second beam, 3010 against 3050, is dropped as background, leaving a single point.
    g.background = { 6000, 3050 }; // the second beam is within 100 mm of the empty lane
    const ScanFrame f = convert(g, { 3000, 3010 });
    ASSERT_EQ(f.points.size(), 1u);
    EXPECT_EQ(f.meanHeight, 0);
    EXPECT_GT(f.top, 0);
}

TEST(ConvertFrame, ShortAndOddFramesAreSafe)
{
    const auto g = scanner(true, 235);
    // A frame with no beams and a frame with a single beam both give no points.
    EXPECT_TRUE(convert(g, {}).points.empty());
    EXPECT_TRUE(convert(g, { 3000 }).points.empty());
    // More beams than the background and the beam table hold.
    ScannerGeometry wide = scanner(true, 10);
    wide.firstBeam = 500;
    const ScanFrame f = convert(wide, std::vector<int>(60, 3000));
    // At most one point per beam. The null geometry and frame call only has to return.
    EXPECT_LE(f.points.size(), 60u);
    ProfilePreprocessor::ConvertFrame({}, nullptr, nullptr);
}

// Leading zeros take the first non-zero distance and trailing zeros the last; zeros between
// non-zero distances stay, and all-zero or empty lists are unchanged. Left and right are filled
// alike.
TEST(FillDistanceGaps, FillsLeadingAndTrailingZerosOnly)
{
    struct Case {
        std::vector<int> in, out;
    } cases[] = {
        { { 0, 0, 0, 2000, 1900 }, { 2000, 2000, 2000, 2000, 1900 } },
        { { 3000, 0, 2800, 0, 0 }, { 3000, 0, 2800, 2800, 2800 } },
        { { 0, 0 }, { 0, 0 } },
        { {}, {} },
    };
    for (const Case &c : cases) {
        Passage p;
        for (int d : c.in) {
            ScanFrame f;
            f.distance = d;
            p.left.push_back(f);
            p.right.push_back(f);
        }
        ProfilePreprocessor::FillDistanceGaps(p);
        for (size_t i = 0; i < c.out.size(); ++i) {
            EXPECT_EQ(p.left[i].distance, c.out[i]);
            EXPECT_EQ(p.right[i].distance, c.out[i]);
        }
    }
}

} // namespace
