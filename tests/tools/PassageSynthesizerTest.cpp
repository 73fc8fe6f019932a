/*
 * Checks that PassageSynthesizer writes a simulated passage into left, right, front and pin
 * records with the expected text layout. It also checks that distances match the scanner geometry,
 * that frame counts follow length and speed, that seeded noise is repeatable, that bad settings
 * are refused, and that the light curtain shows the kingpin. Records are read back through
 * RecordFile and RecordTokenizer, and rawBeam picks one beam's value from the background line or
 * the first frame line. Most tests write into the fixture's temporary folder; the frame-count test
 * uses a fresh folder for each case.
 */
#include "synth/PassageSynthesizer.h"
#include "foundation/RecordFile.h"
#include "foundation/RecordTokenizer.h"
#include "support/TestPassages.h"
#include "synth/VehiclePresets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr int BeamsPerSide = 235; // 265 .. 499
constexpr int FrontBeams = 235; // 280 .. 514

double beamAngle(int k)
{
    // Angle in radians, linear in k at 0.36 degrees per beam; for k = 330 it is -5.04 + 118.8 =
    // 113.76 degrees, so the cosine is negative and the sine is near 0.915.
    return (-5.04 + 0.36 * k) * std::numbers::pi / 180.0;
}

QList<QByteArray> readLines(const QString &path)
{
    RecordFile file;
    QList<QByteArray> lines;
    // An unopenable record gives an empty list, so the callers' size assertions fail rather than
    // index out of range.
    if (!file.open(path))
        return lines;
    for (QByteArrayView line : file.lines())
        lines << line.toByteArray();
    return lines;
}

QList<QByteArrayView> tokens(const QByteArray &line)
{
    return RecordTokenizer::tokenise(line);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // Gives an empty array when the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Raw distance of a beam in the first frame line of a side record (or the background).
int rawBeam(const QString &record, int beam, bool background)
{
    const QList<QByteArray> lines = readLines(record);
    // Needs the header, the background line and at least one frame line; -1 otherwise, which no
    // expected distance is near.
    if (lines.size() < 3)
        return -1;
    const auto t = tokens(background ? lines[1] : lines[2]);
    // Beam numbers start at 265, and a frame line has three leading fields before its beams. So
    // beam 330 is token 65 of the background line and token 68 of a frame line.
    const int index = (beam - 265) + (background ? 0 : 3);
    // -1 when the beam lies past the end of the line.
    return index < t.size() ? RecordTokenizer::toInt(t[index]) : -1;
}

PassageSynthesizer::Options noisy(double sigma, unsigned seed)
{
    // Only the noise is changed; every other option keeps its default.
    PassageSynthesizer::Options o;
    o.noise.sigma = sigma;
    o.noise.seed = seed;
    return o;
}

class PassageSynthesizerTest : public ::testing::Test
{
protected:
    // Removed with the fixture, so each test starts from an empty folder.
    QTemporaryDir dir;
};

TEST_F(PassageSynthesizerTest, RecordsFollowTheFileLayout)
{
    PassageSynthesizer::Options options;
    options.lightCurtain = true;
    const auto preset = VehiclePresets::byName(QStringLiteral("tractor-box"));
    ASSERT_TRUE(preset);
    const PassageSynthesizer synth(preset->model, preset->bodyType, options);
    const auto result = synth.write(dir.path());
    ASSERT_TRUE(result.ok) << qPrintable(result.error);
    // The left record ends in $1 and the right in $0, matching the side numbers 1 and 0 checked in
    // the headers below.
    EXPECT_TRUE(result.leftRecord.endsWith(QStringLiteral("Datas/3/R20261213_101530$1.rec")));
    EXPECT_TRUE(result.rightRecord.endsWith(QStringLiteral("Datas/3/R20261213_101530$0.rec")));

    // Each entry is a record path, the side number expected first in the header and in every
    // frame, and the header offset, negative for the left side.
    for (const auto &[path, side, offset] :
        { std::tuple { result.leftRecord, 1, -1708 }, { result.rightRecord, 0, 1708 } }) {
        const QList<QByteArray> lines = readLines(path);
        ASSERT_EQ(lines.size(), 2 + result.sideFrames);
        EXPECT_EQ(lines[0],
            QByteArray::number(side) + "\t265\t500\t" + QByteArray::number(offset) + "\t4500\t0");
        const auto background = tokens(lines[1]);
        ASSERT_EQ(background.size(), BeamsPerSide + 1);
        // The trailing tab makes an empty last token, which is why every token count below has a +
        // 1.
        EXPECT_TRUE(background.last().isEmpty()) << "a beam line ends with a tab";
        double lastTime = -1.0;
        // Starting at the largest int lets the first frame pass the strict decrease check.
        int lastDistance = std::numeric_limits<int>::max();
        for (qsizetype i = 2; i < lines.size(); ++i) {
            const auto t = tokens(lines[i]);
            ASSERT_EQ(t.size(), 3 + BeamsPerSide + 1) << "line " << i;
            EXPECT_TRUE(t.last().isEmpty());
            EXPECT_EQ(RecordTokenizer::toInt(t[0]), side);
            // Frame times rise strictly while the third field strictly falls and never exceeds
            // 30000.
            EXPECT_GT(RecordTokenizer::toDouble(t[1]), lastTime);
            EXPECT_LT(RecordTokenizer::toInt(t[2]), lastDistance);
            EXPECT_LE(RecordTokenizer::toInt(t[2]), 30000);
            lastTime = RecordTokenizer::toDouble(t[1]);
            lastDistance = RecordTokenizer::toInt(t[2]);
        }
    }

    const QList<QByteArray> front = readLines(result.frontRecord);
    // The front record has a line for every recorded frame, which can outnumber the side frames,
    // and two leading fields per frame.
    ASSERT_EQ(front.size(), 2 + result.recordedFrames);
    EXPECT_EQ(front[0], QByteArray("280\t515\t1900"));
    EXPECT_EQ(tokens(front[1]).size(), FrontBeams + 1);
    for (qsizetype i = 2; i < front.size(); ++i)
        ASSERT_EQ(tokens(front[i]).size(), 2 + FrontBeams + 1) << "line " << i;

    const QList<QByteArray> pin = readLines(result.pinRecord);
    // The pin record has no header lines, so pin line i pairs with front line i + 2.
    ASSERT_EQ(pin.size(), result.recordedFrames);
    for (qsizetype i = 0; i < pin.size(); ++i) {
        const auto t = tokens(pin[i]);
        ASSERT_EQ(t.size(), 3);
        EXPECT_EQ(t[2].size(), 96);
        // The third field is 96 characters, each one '0' or '1'.
        EXPECT_TRUE(t[2].toByteArray().count('0') + t[2].toByteArray().count('1') == 96);
        // Same time and distance as the front record's frame.
        const auto f = tokens(front[i + 2]);
        EXPECT_EQ(t[0], f[0]);
        EXPECT_EQ(t[1], f[1]);
    }
}

// A box 1500 mm wide (x from -1000 to 500) and 1500 mm high: the distances the scanner
// geometry predicts, computed here from the beam angle without the station tables.
TEST_F(PassageSynthesizerTest, FlatBoxGivesTheGeometricDistances)
{
    VehicleModel model;
    model.addBox(QStringLiteral("block"), -1000, 500, 0, 1500, 0, 4000);
    const PassageSynthesizer synth(model, 0);
    const auto result = synth.write(dir.path());
    ASSERT_TRUE(result.ok) << qPrintable(result.error);

    struct Case {
        const char *what;
        bool left;
        int beam;
        bool background;
        double expected;
    };
    // The same value as the fifth header field of the side records.
    const double h = 4500.0;
    const Case cases[] = {
        // Left scanner at x = 1708: beam 330 lands on the top at x = 1708 + d cos = 387.
        { "left beam on the top", true, 330, false, (h - 1500) / std::sin(beamAngle(330)) },
        // Right scanner at x = -1708: beam 295 meets the side x = -1000 at y = 910.
        { "right beam on the side", false, 295, false, 708 / std::abs(std::cos(beamAngle(295))) },
        { "left road", true, 300, true, h / std::sin(beamAngle(300)) },
        // The far wall 6000 mm from the scanner.
        { "left wall", true, 499, true, 6000 / std::abs(std::cos(beamAngle(499))) },
        { "right wall", false, 499, true, 6000 / std::abs(std::cos(beamAngle(499))) },
    };
    for (const Case &c : cases) {
        // Preconditions of the hand computation: the hit lies on the face named.
        if (c.beam == 330) {
            // The top hit at x = 387 lies between -1000 and 500, so the top face is the one
            // reached. From the numbers, 3000 / 0.915 gives about 3278, and 1708 - 3278 * 0.403
            // gives about 387.
            ASSERT_NEAR(1708 + c.expected * std::cos(beamAngle(330)), 387, 2);
        } else if (c.beam == 295) {
            // A hit height of 910 is below the top at 1500, so the beam meets the side face.
            ASSERT_NEAR(h - c.expected * std::sin(beamAngle(295)), 910, 2);
        }
        const QString &record = c.left ? result.leftRecord : result.rightRecord;
        // The 1 mm tolerance allows for distances written as integers.
        EXPECT_NEAR(rawBeam(record, c.beam, c.background), c.expected, 1.0) << c.what;
    }
}

TEST_F(PassageSynthesizerTest, FrameCountFollowsLengthAndSpeed)
{
    struct Case {
        double length;
        double speed;
    };
    const Case cases[] = { { 6000, 1000 }, { 4000, 2000 }, { 12000, 500 }, { 500, 1389 } };
    for (const Case &c : cases) {
        QTemporaryDir out;
        PassageSynthesizer::Options options;
        options.motion.speed = c.speed;
        const PassageSynthesizer synth(TestPassages::box(c.length, 2000, 2000), 0, options);
        const auto result = synth.write(out.path());
        ASSERT_TRUE(result.ok) << qPrintable(result.error);
        // For 6000 mm at 1000 this gives 150 frames; for 500 at 1389 it gives about 9.
        const double expected = c.length / c.speed * 25.0;
        EXPECT_NEAR(result.sideFrames, expected, 1.0) << c.length << " mm at " << c.speed;
        EXPECT_EQ(readLines(result.leftRecord).size(), 2 + result.sideFrames);
        // The recorded frames run past the side frames by the trailing frames.
        EXPECT_EQ(result.recordedFrames, result.sideFrames + options.motion.trailingFrames);
    }
}

TEST_F(PassageSynthesizerTest, GapBetweenPartsWritesNoSideFrames)
{
    VehicleModel model;
    model.addCentredBox(QStringLiteral("front"), 2000, 0, 2000, 0, 2000);
    model.addCentredBox(QStringLiteral("rear"), 2000, 0, 2000, 3000, 5000);
    const PassageSynthesizer synth(model, 0);
    const auto result = synth.write(dir.path());
    ASSERT_TRUE(result.ok);
    // Only the two 2000 mm parts count toward the side frames: 4000 mm gives 100 frames, and the
    // 1000 mm gap between them gives none.
    EXPECT_NEAR(result.sideFrames, 4000 / 1000.0 * 25, 1.0);
    // The recorded frames span the whole 5000 mm (125 frames) plus 28 more.
    EXPECT_NEAR(result.recordedFrames, 5000 / 1000.0 * 25 + 28, 1.0);
}

TEST_F(PassageSynthesizerTest, NoiseIsReproducibleForASeed)
{
    // Two runs use seed 7, one uses seed 8, and one uses the default options, which serve as the
    // reference.
    const QString a = TestPassages::write(QStringLiteral("sedan"), dir.path() + "/a", noisy(5, 7));
    const QString b = TestPassages::write(QStringLiteral("sedan"), dir.path() + "/b", noisy(5, 7));
    const QString c = TestPassages::write(QStringLiteral("sedan"), dir.path() + "/c", noisy(5, 8));
    const QString exact = TestPassages::write(QStringLiteral("sedan"), dir.path() + "/d");
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(readAll(a), readAll(b));
    EXPECT_NE(readAll(a), readAll(c));
    EXPECT_NE(readAll(a), readAll(exact));

    // Road beams far from the car: noise only, centred on the background within reason.
    const QList<QByteArray> lines = readLines(a);
    const QList<QByteArray> exactLines = readLines(exact);
    ASSERT_EQ(lines.size(), exactLines.size());
    double sum = 0.0;
    double sumSq = 0.0;
    int n = 0;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const auto t = tokens(lines[i]);
        const auto e = tokens(exactLines[i]);
        // Skips the three leading fields and the empty trailing token, and compares each beam with
        // the same beam of the reference.
        for (qsizetype k = 3; k + 1 < t.size(); ++k) {
            const double d = RecordTokenizer::toInt(t[k]) - RecordTokenizer::toInt(e[k]);
            sum += d;
            sumSq += d * d;
            ++n;
        }
    }
    // Enough samples for the mean and spread to settle.
    ASSERT_GT(n, 1000);
    EXPECT_NEAR(sum / n, 0.0, 0.5);
    // The root-mean-square difference should be near the sigma of 5.
    EXPECT_NEAR(std::sqrt(sumSq / n), 5.0, 0.5);
}

TEST_F(PassageSynthesizerTest, UnwritableFolderIsReported)
{
    // A plain file where the output folder's parent should be, so nothing can be created beneath
    // it.
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const PassageSynthesizer synth(TestPassages::box(3000, 2000, 2000), 0);
    const auto result = synth.write(blocker.fileName() + QStringLiteral("/out"));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("cannot write"))) << qPrintable(result.error);
}

TEST_F(PassageSynthesizerTest, BadSettingsAreRejectedWithoutWriting)
{
    using Options = PassageSynthesizer::Options;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *what;
        // The lambdas capture nothing, so they convert to this function pointer.
        void (*change)(Options &);
    };
    const Case cases[] = {
        { "zero speed", [](Options &o) { o.motion.speed = 0; } },
        { "negative speed", [](Options &o) { o.motion.speed = -1000; } },
        { "zero frame rate", [](Options &o) { o.motion.frameRate = 0; } },
        { "crawling passage", [](Options &o) { o.motion.speed = 1e-6; } },
        { "vehicle already gone", [](Options &o) { o.motion.startDistance = 1000; } },
        { "beam window beyond the table", [](Options &o) { o.station.left.lastBeam = 600; } },
        { "empty beam window", [](Options &o) { o.station.right.firstBeam = 500; } },
        { "negative noise", [](Options &o) { o.noise.sigma = -1; } },
        { "no curtain beams", [](Options &o) { o.station.curtainBeams = 0; } },
    };
    for (const Case &c : cases) {
        Options o;
        c.change(o);
        const PassageSynthesizer synth(TestPassages::box(3000, 2000, 2000), 0, o);
        const auto result = synth.write(dir.path());
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_FALSE(result.error.isEmpty()) << c.what;
    }
    Options o;
    // Every ordered comparison with NaN is false, so this case checks that a NaN start distance is
    // still refused.
    o.motion.startDistance = nan;
    EXPECT_FALSE(
        PassageSynthesizer(TestPassages::box(3000, 2000, 2000), 0, o).write(dir.path()).ok);
    // A model with no parts is refused as well.
    EXPECT_FALSE(PassageSynthesizer(VehicleModel(), 0).write(dir.path()).ok);
    // None of the refused settings left anything in the Datas folder.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("Datas"))).isEmpty());
}

// The light curtain sees the fifth wheel as a short stretch with nearly every beam
// blocked, centred on the kingpin, and much less on either side of it.
TEST_F(PassageSynthesizerTest, CurtainShowsTheKingpinAsAShortBlockedRun)
{
    for (const QString &name : VehiclePresets::names()) {
        const auto preset = VehiclePresets::byName(name);
        ASSERT_TRUE(preset);
        // Presets without a kingpin depth have no fifth wheel to look for.
        if (!preset->truth.kingpinDepth)
            continue;
        const PassageSynthesizer synth(preset->model, preset->bodyType);
        const int kingpin = preset->kingpinFrontDistance(30000);
        // Counts the '0' characters of the curtain states, which this test takes as blocked beams.
        const auto blocked = [&](double d) { return synth.curtainStates(d).count('0'); };
        EXPECT_GE(blocked(kingpin), 85) << qPrintable(name);
        double strongFrom = kingpin;
        double strongTo = kingpin;
        // Steps outward 10 at a time from the kingpin in each direction while at least 85 beams
        // stay blocked, so strongFrom ends above the kingpin and strongTo below it.
        while (blocked(strongFrom + 10) >= 85)
            strongFrom += 10;
        while (blocked(strongTo - 10) >= 85)
            strongTo -= 10;
        // The strongly blocked run is between 300 and 1000 long and centred within 20 of the
        // kingpin.
        EXPECT_GT(strongFrom - strongTo, 300) << qPrintable(name);
        EXPECT_LT(strongFrom - strongTo, 1000) << qPrintable(name);
        EXPECT_NEAR((strongFrom + strongTo) / 2, kingpin, 20) << qPrintable(name);
        // 200 past either end of the run, fewer than 70 beams are blocked.
        EXPECT_LT(blocked(strongFrom + 200), 70) << qPrintable(name);
        EXPECT_LT(blocked(strongTo - 200), 70) << qPrintable(name);
    }
}

} // namespace
