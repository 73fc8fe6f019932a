/*
 * Checks the synthetic vehicle catalogue against a table of expected presets. The table fixes
 * their names and order, their body types, and whether each has a cargo box or a trailer. Each
 * preset's stated true dimensions must agree with the box model it is built from. The last test
 * feeds every preset's model through PassageSynthesizer into one shared temporary folder and
 * checks the records it writes.
 */
#include "support/TestPassages.h"
#include "synth/PassageSynthesizer.h"
#include "synth/VehiclePresets.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A trailer entry also expects a kingpin depth and a pin record.
struct PresetCase {
    const char *name;
    int bodyType;
    bool cargoBox;
    bool trailer;
};

// Kept in the order that VehiclePresets::names must return, since the first test compares whole
// lists.
const PresetCase Presets[] = {
    { "sedan", 1, false, false },
    { "bus", 6, false, false },
    { "open-box-truck", 0, true, false },
    { "dump-truck", 8, true, false },
    { "tractor", 7, false, false },
    { "tractor-box", 3, false, true },
    { "tractor-stake", 5, false, true },
    { "tractor-flatbed", 4, false, true },
    { "tractor-container", 15, false, true },
    { "tractor-dump-flatbed", 10, false, true },
};

TEST(SynthVehiclePresetsTest, CatalogueListsEveryPresetOnce)
{
    QStringList expected;
    for (const PresetCase &c : Presets)
        expected << QString::fromLatin1(c.name);
    EXPECT_EQ(VehiclePresets::names(), expected);
    // Unknown and empty names give a result that converts to false.
    EXPECT_FALSE(VehiclePresets::byName(QStringLiteral("lorry")));
    EXPECT_FALSE(VehiclePresets::byName(QString()));
}

// The stated true dimensions agree with the boxes the preset is made of.
TEST(SynthVehiclePresetsTest, TruthMatchesTheModel)
{
    for (const PresetCase &c : Presets) {
        SCOPED_TRACE(c.name);
        const auto p = VehiclePresets::byName(QString::fromLatin1(c.name));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->name, QString::fromLatin1(c.name));
        EXPECT_EQ(p->bodyType, c.bodyType);
        EXPECT_DOUBLE_EQ(p->model.length(), p->truth.length);
        EXPECT_DOUBLE_EQ(p->model.width(), p->truth.width);
        EXPECT_DOUBLE_EQ(p->model.height(), p->truth.height);
        EXPECT_DOUBLE_EQ(p->model.widthWithThinParts(), p->truth.widthWithMirrors);
        EXPECT_GT(p->truth.widthWithMirrors, p->truth.width) << "mirrors stick out";
        EXPECT_EQ(p->truth.cargoBox.has_value(), c.cargoBox);
        EXPECT_EQ(p->truth.trailer.has_value(), c.trailer);
        EXPECT_EQ(p->truth.kingpinDepth.has_value(), c.trailer);
        if (const auto &box = p->truth.cargoBox) {
            // The depth in front of the box plus its outer length spans the whole vehicle, and the
            // box is as wide as the vehicle.
            EXPECT_DOUBLE_EQ(box->frontDepth + box->outerLength, p->truth.length);
            EXPECT_DOUBLE_EQ(box->boardTop - box->floorHeight, box->boardHeight);
            EXPECT_LT(box->innerWidth, box->outerWidth);
            EXPECT_DOUBLE_EQ(box->outerWidth, p->truth.width);
        }
        if (const auto &t = p->truth.trailer) {
            EXPECT_DOUBLE_EQ(t->frontDepth + t->bodyLength, p->truth.length);
            EXPECT_LE(t->bodyHeight, p->truth.height);
            EXPECT_LE(t->bodyWidth, p->truth.width);
            EXPECT_GT(*p->truth.kingpinDepth, t->frontDepth);
            // The kingpin depth is truncated to int before subtraction: a depth of 1234.7 with
            // 30000 gives 28766.
            EXPECT_EQ(p->kingpinFrontDistance(30000), 30000 - int(*p->truth.kingpinDepth));
        }
    }
}

// Every preset makes a passage whose frame count matches its length at the default
// 1000 mm/s and 25 frames/s.
TEST(SynthVehiclePresetsTest, EveryPresetWritesAPassage)
{
    QTemporaryDir dir;
    for (const PresetCase &c : Presets) {
        SCOPED_TRACE(c.name);
        const auto p = VehiclePresets::byName(QString::fromLatin1(c.name));
        ASSERT_TRUE(p);
        PassageSynthesizer::Options options;
        // Only trailer presets get the light curtain, and so only they write a pin record, as the
        // last check expects.
        options.lightCurtain = c.trailer;
        const auto result = PassageSynthesizer(p->model, p->bodyType, options).write(dir.path());
        ASSERT_TRUE(result.ok) << qPrintable(result.error);
        // The right record must land in the Datas subfolder named after the body type.
        EXPECT_TRUE(result.rightRecord.contains(QStringLiteral("/Datas/%1/").arg(c.bodyType)));
        // At 1000 mm/s and 25 frames/s, a 12000 mm vehicle gives 12000 / 1000 * 25 = 300 side
        // frames, allowed to be off by one.
        EXPECT_NEAR(result.sideFrames, p->truth.length / 1000.0 * 25.0, 1.0);
        EXPECT_EQ(result.pinRecord.isEmpty(), !c.trailer);
    }
}

} // namespace
