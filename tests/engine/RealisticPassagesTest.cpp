// Whole passages of every body type, written by the passage synthesizer and
// measured offline by the engine, compared with the vehicles' true sizes.
#include "WorkingDirectory.h"

#include "engine/Gantrix.h"
#include "support/TestPassages.h"
#include "synth/VehiclePresets.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// complete stays false unless ScanComplete fires, and texts collects every Processing message for
// the failure output.
struct Measured {
    bool complete = false;
    int length = 0, width = 0, height = 0, leftfender = 0, rightfender = 0, cargoboxwidth = 0,
        cargoboxlength = 0;
    int kingpin = 0;
    QStringList texts;
};

Measured measure(const QString &preset, const WorkingDirectory &wd)
{
    PassageSynthesizer::Options options;
    // Light curtain on and noise of 3 mm with a fixed seed, so each preset always gives the same
    // record.
    options.lightCurtain = true;
    options.noise.sigma = 3.0;
    options.noise.seed = 11;
    const QString record = TestPassages::write(preset, wd.path(), options);
    Measured m;
    // The synthesizer wrote nothing, so the result stays incomplete and the test fails with no
    // texts.
    if (record.isEmpty())
        return m;
    Gantrix engine;
    engine.SetImageFolder(wd.filePath("pictures"));
    engine.SetBodyType(VehiclePresets::byName(preset)->bodyType);
    engine.SetLightCurtainEnabled(true);
    QObject::connect(&engine, &Gantrix::Processing, [&](const QString &t) { m.texts << t; });
    QObject::connect(&engine, &Gantrix::ScanComplete,
        [&](int l, int w, int h, int lf, int rf, int cw, int cl, const std::string &) {
            // Replaces the whole result but keeps the texts gathered so far. The kingpin is set to
            // 0 here and read after ProcessPassage returns.
            m = { true, l, w, h, lf, rf, cw, cl, 0, m.texts };
        });
    // The prefix is the written record path without its last five characters.
    engine.SetRecordPrefix(record.left(record.size() - 5));
    engine.SetPresentNow(false);
    engine.SetPresentBefore(true);
    engine.ProcessPassage();
    m.kingpin = engine.KingpinPosition();
    return m;
}

class RealisticPassage : public ::testing::TestWithParam<const char *>
{
protected:
    WorkingDirectory wd;
};

TEST_P(RealisticPassage, MeasuresCloseToTheTrueSize)
{
    const VehiclePreset preset = *VehiclePresets::byName(GetParam());
    const Measured m = measure(GetParam(), wd);
    ASSERT_TRUE(m.complete) << m.texts.join(" | ").toStdString();
    const auto &truth = preset.truth;
    // One frame of travel is 40 mm; the range noise is a few millimetres.
    const int lengthTolerance = 100;
    const int sizeTolerance = 30;

    // For a tractor with a trailer, the measured body is the trailer's. Its height must equal the
    // higher fender, and the cargo box length and width must equal the overall length and width.
    if (truth.trailer) {
        // The bed steps may still see the tractor's cab beside a narrower body.
        EXPECT_GE(m.width, truth.trailer->bodyWidth - sizeTolerance);
        EXPECT_LE(m.width, truth.width + sizeTolerance);
        EXPECT_NEAR(m.height, truth.trailer->bodyHeight, sizeTolerance);
        EXPECT_EQ(m.height, std::max(m.leftfender, m.rightfender));
        EXPECT_EQ(m.cargoboxlength, m.length);
        EXPECT_EQ(m.cargoboxwidth, m.width);
        if (preset.bodyType != 10) // the dump-flatbed step takes the bed's rear part
            EXPECT_NEAR(m.length, truth.trailer->bodyLength, lengthTolerance);
        else
            EXPECT_GT(m.length, 0);
    } else {
        EXPECT_NEAR(m.length, truth.length, lengthTolerance);
        EXPECT_NEAR(m.width, truth.width, sizeTolerance); // mirrors do not count
        EXPECT_NEAR(m.height, truth.height, sizeTolerance);
    }
    // Cargo box figures must lie between the box's inner and outer sizes, and the two fender
    // heights must agree within the size tolerance.
    if (truth.cargoBox) {
        EXPECT_GE(m.cargoboxlength, truth.cargoBox->innerLength - lengthTolerance);
        EXPECT_LE(m.cargoboxlength, truth.cargoBox->outerLength + lengthTolerance);
        EXPECT_GT(m.leftfender, 0);
        EXPECT_LE(m.leftfender, truth.cargoBox->boardHeight + sizeTolerance);
        EXPECT_NEAR(m.leftfender, m.rightfender, sizeTolerance);
        EXPECT_GE(m.cargoboxwidth, truth.cargoBox->innerWidth - sizeTolerance);
        EXPECT_LE(m.cargoboxwidth, truth.cargoBox->outerWidth + sizeTolerance);
    }
    if (truth.kingpinDepth) {
        // The kingpin is compared with the preset's own distance for a 30000 mm reference, within
        // 60 mm.
        EXPECT_NEAR(m.kingpin, preset.kingpinFrontDistance(30000), 60);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryBodyType, RealisticPassage,
    ::testing::Values("sedan", "bus", "open-box-truck", "dump-truck", "tractor", "tractor-box",
        "tractor-stake", "tractor-flatbed", "tractor-container", "tractor-dump-flatbed"),
    [](const auto &info) {
        std::string name = info.param;
        // gtest allows only letters, digits and underscores in parameter names, so the dashes
        // become underscores.
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
