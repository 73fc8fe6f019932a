/*
 * Tests VehicleTypeRules, which turns a category text and an Options value into an Effect: the
 * body type, which cargo and fender rows are shown or enabled, the light curtain, and the
 * start-axis field. The file also tests the combo box set up by VehicleCategoryModel and the
 * reading of Options from the user settings. Each category case calls VehicleTypeChange twice,
 * once with every measuring option on and once with a default Options, and expects the same body
 * type both times. The settings test points QSettings at a temporary folder, so it first sees
 * defaults and then only the values it writes.
 */
#include "StationWindowFixture.h"

#include "engine/VehicleCategories.h"
#include "foundation/UserSettings.h"
#include "station/VehicleCategoryModel.h"
#include "station/VehicleTypeRules.h"

#include <QComboBox>
#include <QCompleter>
#include <QSettings>
#include <QStringListModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Options = VehicleTypeRules::Options;
using Effect = VehicleTypeRules::Effect;

// Only the four measuring options are set. platformNetwork and storedRecord stay as a default
// Options has them, so in the first test the category alone decides what is shown.
Options allOn()
{
    Options o;
    o.measureCargobox = o.measureFender = o.pinPosition = o.axleDistance = true;
    return o;
}

} // namespace

TEST(VehicleTypeRules, CategoryDecidesRowsBodyTypeCurtainAndAxleStart)
{
    const struct {
        const char *text;
        int bodyType;
        bool cargoRows, fenderRows, curtain, startAxis;
    } cases[] = {
        { "H31 轻型普通货车", 0, true, true, false, false },
        { "H11 重型普通货车", 0, true, true, false, false },
        { "H17 重型自卸货车", 8, true, true, false, false },
        { "H12 重型厢式货车", 0, true, false, false, false },
        { "H51 普通低速货车", 0, false, true, false, false },
        { "H52 厢式低速货车", 0, true, false, false, false },
        { "H47 微型仓栅式货车", 3, true, false, true, true }, // a truck, yet row 6
        { "H1D 重型平板自卸货车", 10, false, false, false, true }, // selector only
        { "G1C 重型平板自卸全挂车", 4, false, false, true, true },
        { "B15 重型集装箱半挂车", 15, false, false, true, true },
        { "B1E 重型平板自卸半挂车", 10, false, false, true, true },
        { "B10 重型半挂车", 3, false, false, true, true },
        { "G18 重型旅居全挂车", 3, false, false, true, true },
        { "Q11 重型半挂牵引车", 7, false, false, false, false },
        { "K11 大型普通客车", 6, false, false, false, false },
        { "K33 小型轿车", 1, false, false, false, false },
        { "K41 微型普通客车", 2, false, false, false, false },
        { "X99 其他", 0, false, false, false, false },
        { "", 0, false, false, false, false },
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const Effect e = VehicleTypeRules::VehicleTypeChange(text, allOn());
        EXPECT_EQ(e.bodyType, c.bodyType) << c.text;
        EXPECT_EQ(e.showCargoRows, c.cargoRows) << c.text;
        // With neither platform mode nor a stored record, every shown row must also be enabled, so
        // the enable flags are held to the same expectation as the show flags.
        EXPECT_EQ(e.enableCargoFields, c.cargoRows) << c.text;
        EXPECT_EQ(e.showFenderRows, c.fenderRows) << c.text;
        EXPECT_EQ(e.enableFenderFields, c.fenderRows) << c.text;
        EXPECT_EQ(e.lightCurtain, c.curtain) << c.text;
        EXPECT_EQ(e.showStartAxis, c.startAxis) << c.text;
        // Every change of category, the empty text included, must ask to clear the reference
        // fields. Outside a stored record, it never asks to disable them.
        EXPECT_TRUE(e.clearReferenceFields) << c.text;
        EXPECT_FALSE(e.disableStoredReferenceFields) << c.text;

        // With every option off nothing is shown and the curtain stays off;
        // the body type does not depend on the options.
        const Effect off = VehicleTypeRules::VehicleTypeChange(text, Options {});
        EXPECT_EQ(off.bodyType, c.bodyType) << c.text;
        EXPECT_FALSE(off.showCargoRows || off.enableCargoFields || off.showFenderRows
            || off.enableFenderFields || off.lightCurtain || off.showStartAxis)
            << c.text;
        EXPECT_TRUE(off.clearReferenceFields) << c.text;
    }
}

TEST(VehicleTypeRules, PlatformModeAndStoredRecordLockTheFields)
{
    Options o = allOn();
    o.platformNetwork = true;
    o.storedRecord = true;
    const Effect e = VehicleTypeRules::VehicleTypeChange(QStringLiteral("H31 轻型普通货车"), o);
    EXPECT_TRUE(e.showCargoRows);
    // Platform mode together with a stored record still shows the category's rows, but leaves
    // their fields disabled.
    EXPECT_FALSE(e.enableCargoFields);
    EXPECT_TRUE(e.showFenderRows);
    EXPECT_FALSE(e.enableFenderFields);
    EXPECT_TRUE(e.disableStoredReferenceFields);

    // A stored record shows its category's rows with the measuring options off.
    Options stored;
    stored.storedRecord = true;
    const Effect h21
        = VehicleTypeRules::VehicleTypeChange(QStringLiteral("H21 中型普通货车"), stored);
    EXPECT_TRUE(h21.showCargoRows);
    EXPECT_TRUE(h21.showFenderRows);
    // The full trailer G13 shows neither row even for a stored record, so the stored case still
    // goes by category, just as G1C does in the first test.
    const Effect g13
        = VehicleTypeRules::VehicleTypeChange(QStringLiteral("G13 重型罐式全挂车"), stored);
    EXPECT_FALSE(g13.showCargoRows);
    EXPECT_FALSE(g13.showFenderRows);

    // Each option acts alone.
    Options pinOnly;
    pinOnly.pinPosition = true;
    // Bare codes work here as they do in the category table. Pin position alone lights the curtain
    // for the trailer B18 but shows no start axis.
    const Effect trailer = VehicleTypeRules::VehicleTypeChange(QStringLiteral("B18"), pinOnly);
    EXPECT_TRUE(trailer.lightCurtain);
    EXPECT_FALSE(trailer.showStartAxis);
    Options axleOnly;
    axleOnly.axleDistance = true;
    // Axle distance alone shows the start axis for the dump truck H2D but leaves the curtain off.
    const Effect dump = VehicleTypeRules::VehicleTypeChange(QStringLiteral("H2D"), axleOnly);
    EXPECT_FALSE(dump.lightCurtain);
    EXPECT_TRUE(dump.showStartAxis);
}

TEST(VehicleCategoryModel, ComboBoxCompletesCaseInsensitivelyOverTheOneTable)
{
    // A QComboBox needs a widget application. ensureApplication creates one only when no
    // application exists yet.
    stationtest::ensureApplication();
    QComboBox box;
    VehicleCategoryModel::attach(&box);
    EXPECT_TRUE(box.isEditable());
    // The box holds the whole list, so item 0 is the empty text and item 256 is the same last text
    // that entries() ends with.
    ASSERT_EQ(box.count(), VehicleCategories::Count);
    EXPECT_EQ(box.itemText(0), QString());
    EXPECT_EQ(box.itemText(1), QStringLiteral("K10 大型客车"));
    EXPECT_EQ(box.itemText(256), QStringLiteral("X99 其他"));

    QCompleter *completer = box.completer();
    ASSERT_NE(completer, nullptr);
    EXPECT_EQ(completer->caseSensitivity(), Qt::CaseInsensitive);
    EXPECT_EQ(completer->maxVisibleItems(), 80);
    // The completer works over the box's own model, not over a second copy of the list.
    EXPECT_EQ(completer->model(), box.model());

    const struct {
        const char *prefix;
        int count;
        const char *first;
    } cases[] = {
        { "h3", 15, "H30 轻型货车" },
        { "H3", 15, "H30 轻型货车" },
        { "b1e", 1, "B1E 重型平板自卸半挂车" },
        { "q", 9, "Q10 重型牵引车" },
        { "x99", 1, "X99 其他" },
        { "z9", 0, nullptr },
    };
    // Each prefix is set directly on the completer. completionCount counts the matching texts, and
    // currentCompletion is the first match in list order. For example, "q" matches the nine Q
    // codes from Q10 to Q32, and "h3" and "H3" both match the fifteen H3 codes from H30 to H3G.
    // Matching therefore ignores case.
    for (const auto &c : cases) {
        completer->setCompletionPrefix(QString::fromUtf8(c.prefix));
        EXPECT_EQ(completer->completionCount(), c.count) << c.prefix;
        if (c.first) {
            EXPECT_EQ(completer->currentCompletion(), QString::fromUtf8(c.first)) << c.prefix;
        }
    }
}

TEST(VehicleTypeRules, OptionsComeFromTheUserStoreWithItsDefaults)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Both the native and the INI user-scope paths are redirected, so the store starts empty
    // whichever format UserSettings writes.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());

    // The bool argument becomes storedRecord: false here, true in the second call.
    Options o = VehicleTypeRules::optionsFromSettings(false);
    EXPECT_FALSE(o.measureCargobox || o.measureFender || o.pinPosition || o.axleDistance);
    EXPECT_TRUE(o.platformNetwork); // platform network mode is on by default
    EXPECT_FALSE(o.storedRecord);

    // Each write is asserted, so a failed write cannot pass for optionsFromSettings ignoring the
    // key.
    for (const char *key : { "V1.0/MeasureCargobox", "V1.0/MeasureFender", "V1.0/AxisMeasurePinPos",
             "V1.0/CheckAxisDisatnce" })
        ASSERT_TRUE(UserSettings::setValue(QString::fromLatin1(key), QStringLiteral("1")));
    // Writing "0" to ConnectNetmode is what turns platformNetwork off in the second read.
    ASSERT_TRUE(UserSettings::setValue(QStringLiteral("V1.0/ConnectNetmode"), QStringLiteral("0")));
    o = VehicleTypeRules::optionsFromSettings(true);
    EXPECT_TRUE(o.measureCargobox && o.measureFender && o.pinPosition && o.axleDistance);
    EXPECT_FALSE(o.platformNetwork);
    EXPECT_TRUE(o.storedRecord);
}
