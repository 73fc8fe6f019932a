/*
 * Tests VehicleSeparation::holdsSeveralVehicles, which uses frame times and front distances to
 * decide whether a passage holds more than one vehicle. Short synthetic distance lists are checked
 * on each side alone. Recorded passages and every synthesized preset, read through Gantrix as the
 * pipeline does, must count as one vehicle.
 */
#include "WorkingDirectory.h"
#include "support/TestData.h"
#include "support/TestPassages.h"
#include "synth/VehiclePresets.h"

#include "engine/Gantrix.h"
#include "engine/Passage.h"
#include "engine/algorithms/VehicleSeparation.h"

#include <gtest/gtest.h>

namespace {

// Frames 40 ms apart with the given front distances.
std::vector<ScanFrame> framesAt(const std::vector<int> &distances, double step = 0.04)
{
    // Only time and distance are set: times start at 100.0 and rise by step, so step sets the
    // speed at which a jump back happens.
    std::vector<ScanFrame> frames(distances.size());
    for (size_t i = 0; i < distances.size(); ++i) {
        frames[i].time = 100.0 + step * double(i);
        frames[i].distance = distances[i];
    }
    return frames;
}

// The passage of a side record pair as the pipeline reads it.
Passage readPassage(const QString &prefix)
{
    // Side 0 and then side 1 are read into one engine, and the passage it holds afterwards is
    // returned.
    Gantrix engine;
    EXPECT_TRUE(engine.ReadScanRecord(prefix + "0.rec")) << prefix.toStdString();
    EXPECT_TRUE(engine.ReadScanRecord(prefix + "1.rec")) << prefix.toStdString();
    return engine.CurrentPassage();
}

} // namespace

TEST(VehicleSeparation, AJumpBackFurtherThanAVehicleBacksUpIsSeveralVehicles)
{
    struct Case {
        const char *name;
        std::vector<int> distances;
        double step;
        bool several;
    };
    // A jump back of 561 mm counts as a second vehicle when it happens in 0.04 s but not over 1.0
    // s. Zero distances never count as a jump.
    const Case cases[] = {
        { "driving forwards", { 29998, 29950, 29900, 29860, 29800 }, 0.04, false },
        { "noise of a few centimetres back", { 29998, 29950, 29990, 29900 }, 0.04, false },
        { "frames without a distance", { 29998, 0, 0, 29900, 0, 29850 }, 0.04, false },
        { "the next vehicle right behind", { 26000, 25960, 29998, 29950 }, 0.04, true },
        { "a jump back just above the allowance", { 20000, 20561 }, 0.04, true },
        { "the same jump backing up slowly for a second", { 20000, 20561 }, 1.0, false },
        { "the next vehicle after a gap of half a second", { 25440, 29998 }, 0.52, true },
    };
    // Each case is run with only the right list and then with only the left list, so either side
    // alone must give the same answer.
    for (const Case &c : cases) {
        Passage p;
        p.right = framesAt(c.distances, c.step);
        EXPECT_EQ(VehicleSeparation::holdsSeveralVehicles(p), c.several) << c.name;
        Passage q;
        q.left = framesAt(c.distances, c.step);
        EXPECT_EQ(VehicleSeparation::holdsSeveralVehicles(q), c.several) << c.name << " (left)";
    }
}

// Every recorded passage is one vehicle, the tractors with semi-trailers among
// them; so is every vehicle of the passage synthesizer.
TEST(VehicleSeparation, RecordedAndSynthesizedCombinationsStayOneVehicle)
{
    QStringList prefixes;
    for (const char *name : { "car_sedan", "bus_coach", "heavy_truck_open_box",
             "tractor_box_semitrailer", "tractor_flatbed_semitrailer" }) {
        // Each recorded vehicle folder must hold exactly one type subfolder, and the prefix is
        // built inside it, ending at "$" so readPassage can add the side.
        const QString folder = TestData::path(QStringLiteral("passages/%1/Datas").arg(name));
        const QStringList types = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(types.size(), 1) << name;
        prefixes << folder + "/" + types[0] + "/R20261213_101530$";
    }
    prefixes << QStringLiteral(GANTRIX_SOURCE_DIR "/samples/Datas/3/R20261213_101530$");
    // Synthesized records are written into a temporary folder that is the current directory until
    // wd is destroyed.
    WorkingDirectory wd;
    for (const QString &preset : VehiclePresets::names()) {
        PassageSynthesizer::Options options;
        options.noise.sigma = 5.0;
        options.noise.seed = 7;
        const QString record = TestPassages::write(preset, wd.filePath(preset), options);
        ASSERT_FALSE(record.isEmpty()) << preset.toStdString();
        // Drops the last five characters, the length of the "0.rec" or "1.rec" that readPassage
        // appends, to get the prefix.
        prefixes << record.left(record.size() - 5);
    }
    for (const QString &prefix : prefixes) {
        const Passage p = readPassage(prefix);
        // More than 50 left frames makes sure a real record was read, not an empty passage, which
        // would trivially count as one vehicle.
        ASSERT_GT(p.left.size(), 50u) << prefix.toStdString();
        EXPECT_FALSE(VehicleSeparation::holdsSeveralVehicles(p)) << prefix.toStdString();
    }
}
