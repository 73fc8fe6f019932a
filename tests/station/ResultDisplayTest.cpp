/*
 * Tests the static helpers of ResultDisplay that decide what the result screen shows, each called
 * with plain values so no window is needed. They cover which of three length candidates is
 * displayed, the dimension sentence and the pass or fail header, whether fender and cargo values
 * appear, how measured numbers and the gauge are set after a result, and two settings read from an
 * ini file in the current directory.
 */
#include "station/ResultDisplay.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ResultDisplay, LengthChoiceByMeasureTypeMethodAndBodyType)
{
    // curtain span 11111, travel remainder 22222, signal length 33333
    const struct {
        int measureType, measureMethod, bodyType, expected;
    } cases[] = {
        { 1, 1, 0, 11111 },
        { 1, 2, 0, 11111 },
        { 1, 2, 4, 11111 }, // light-curtain span first
        { 0, 2, 0, 22222 },
        { 0, 2, 1, 22222 },
        { 0, 2, 6, 22222 },
        { 0, 2, 7, 22222 },
        { 0, 2, 8, 22222 },
        { 0, 2, 3, 33333 },
        { 0, 2, 4, 33333 },
        { 0, 2, 5, 33333 },
        { 0, 2, 10, 33333 },
        { 0, 2, 15, 33333 }, // trailers keep the engine's length
        { 0, 1, 0, 33333 },
        { 0, 0, 0, 33333 },
        { 2, 1, 0, 33333 },
    };
    // The three candidates get distinct values so the result shows which one was chosen. Every row
    // with measure type 1 takes the span; type 0 with method 2 takes the remainder only for body
    // types 0, 1, 6, 7 and 8; every other tested combination keeps the signal length.
    for (const auto &c : cases) {
        EXPECT_EQ(ResultDisplay::lengthToShow(
                      c.measureType, c.measureMethod, c.bodyType, 11111, 22222, 33333),
            c.expected)
            << c.measureType << "/" << c.measureMethod << "/" << c.bodyType;
    }
}

TEST(ResultDisplay, SignTextsAndHeader)
{
    EXPECT_EQ(ResultDisplay::dimensionText(
                  QStringLiteral("12110"), QStringLiteral("2500"), QStringLiteral("3990")),
        QStringLiteral("整车长:12110mm,宽:2500mm,高:3990mm."));

    const struct {
        int notShow;
        const char *l, *w, *h;
        bool ok;
        const char *text;
        bool toLabel;
    } cases[] = {
        { 1, "12000", "2500", "4000", true, "  测量结果:  ", false },
        { 1, "12000", "2500", "4000", false, "  测量结果:  ", false },
        { 0, "12000", "2500", "4000", true, "测量结果:合格", true },
        { 0, "12000", "2500", "4000", false, "测量结果:不合格", true },
        { 0, "", "2500", "4000", true, "  测量结果:  ", false },
        { 0, "12000", "", "4000", false, "  测量结果:  ", false },
        { 0, "12000", "2500", "", false, "  测量结果:  ", false },
        { 2, "12000", "2500", "4000", false, "测量结果:不合格", true },
    };
    // notShow 1 or any empty dimension gives the blank header with toInfoLabel false; otherwise
    // the text follows ok, and notShow 2 behaves like 0 in the row tested.
    for (const auto &c : cases) {
        const auto header = ResultDisplay::judgementHeader(c.notShow, QString::fromUtf8(c.l),
            QString::fromUtf8(c.w), QString::fromUtf8(c.h), c.ok);
        EXPECT_EQ(header.text, QString::fromUtf8(c.text)) << c.text;
        EXPECT_EQ(header.toInfoLabel, c.toLabel) << c.text;
    }
}

TEST(ResultDisplay, TrucksShowAbsoluteFenderAndCargoValues)
{
    // Only body types 0 and 8 of the sixteen tested show fender and cargo values.
    for (int bodyType = 0; bodyType <= 15; ++bodyType)
        EXPECT_EQ(ResultDisplay::showsFenderAndCargo(bodyType), bodyType == 0 || bodyType == 8)
            << bodyType;
    // Negative values are shown without their sign.
    EXPECT_EQ(ResultDisplay::measuredText(-612), QStringLiteral("612"));
    EXPECT_EQ(ResultDisplay::measuredText(2401), QStringLiteral("2401"));
    EXPECT_EQ(ResultDisplay::measuredText(0), QStringLiteral("0"));

    // A positive numeric text sets the gauge to 100; zero, empty or non-numeric text gives -1.
    EXPECT_EQ(ResultDisplay::gaugeAfterResult(QStringLiteral("12000")), 100);
    EXPECT_EQ(ResultDisplay::gaugeAfterResult(QStringLiteral("0")), -1);
    EXPECT_EQ(ResultDisplay::gaugeAfterResult(QString()), -1);
    EXPECT_EQ(ResultDisplay::gaugeAfterResult(QStringLiteral("abc")), -1);
}

TEST(ResultDisplay, SettingsReadWithTheirDefaults)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString previous = QDir::currentPath();
    // Switching into an empty temporary directory means no ini file exists yet, so both settings
    // fall back to their defaults, 0 and 1.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    EXPECT_EQ(ResultDisplay::measureTypeSetting(), 0);
    EXPECT_EQ(ResultDisplay::notShowResultSetting(), 1);

    // The file name stays as written; the section and keys written here must be found for the
    // values to change.
    QFile ini(QStringLiteral("VUD4odorOreruv.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Calibration]\r\nMeasureType=1\r\nNotShowResult=0\r\n");
    ini.close();
    EXPECT_EQ(ResultDisplay::measureTypeSetting(), 1);
    EXPECT_EQ(ResultDisplay::notShowResultSetting(), 0);
    // Restores the previous directory before work is removed.
    QDir::setCurrent(previous);
}
