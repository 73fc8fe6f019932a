/*
 * Checks how the station ini file and user settings are read and written. The StationFile fixture
 * moves the working folder into a temporary one, so calls without a path act on the file that
 * write() puts there. PrivateProfile reads integers and strings with per-caller defaults, and
 * StationSettings writes the same file in the local code page. StationPaths maps Windows folders
 * and serial port numbers to local paths, optionally through a [Linux] section. UserSettings and
 * UserDefaults cover the per-user store and its defaults.
 */
#include "foundation/IniDocument.h"
#include "foundation/PrivateProfile.h"
#include "foundation/StationPaths.h"
#include "foundation/StationSettings.h"
#include "foundation/UserDefaults.h"
#include "foundation/UserSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class StationFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        // Switching folders makes the relative file name resolve inside the temporary folder;
        // TearDown switches back so later tests see the old folder.
        QDir::setCurrent(dir.path());
    }
    void TearDown() override { QDir::setCurrent(previous); }

    void write(const QByteArray &bytes)
    {
        QFile f("VUD4odorOreruv.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
    QString previous;
};

TEST_F(StationFile, IntegerReadsParseTheLeadingInteger)
{
    // "-1650 mm" reads -1650, "abc" and an empty value read 0 rather than the default, "+3100"
    // reads 3100, "12.9" reads 12, and "leftrotate" matches LeftRotate. Only the absent RightStart
    // falls back to its default.
    write("[Calibration]\n"
          "LeftStart=270\n"
          "OffsetLeft = -1650 mm\n"
          "LeftEnd=abc\n"
          "RightEnd=\n"
          "HeightLeft=+3100\n"
          "leftrotate=7\n"
          "LeftX=12.9\n");
    struct Case {
        const char *key;
        int defaultValue;
        int expected;
    } cases[] = {
        { "LeftStart", 265, 270 },
        { "OffsetLeft", -1708, -1650 },
        { "LeftEnd", 500, 0 },
        { "RightEnd", 500, 0 },
        { "HeightLeft", 3200, 3100 },
        { "LeftRotate", 0, 7 },
        { "LeftX", 6000, 12 },
        { "RightStart", 265, 265 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(PrivateProfile::readInt("Calibration", c.key, c.defaultValue), c.expected)
            << c.key;
    EXPECT_EQ(PrivateProfile::readInt("Missing", "LeftStart", 42), 42);
}

// No file is written, so every read returns the default its own caller passes; the two OffsetLeft
// reads show two defaults for one key.
TEST_F(StationFile, MissingFileGivesEachReadersDefault)
{
    // The side driver and the window keep different defaults for the same key.
    EXPECT_EQ(PrivateProfile::readInt("Calibration", "OffsetLeft", -1708), -1708);
    EXPECT_EQ(PrivateProfile::readInt("Calibration", "OffsetLeft", -1700), -1700);
    EXPECT_EQ(PrivateProfile::readString("TCP", "IPLeft", "192.168.60.3"), "192.168.60.3");
    EXPECT_EQ(StationSettings::value("LED/LimitVelocity", "1389").toFloat(), 1389.0f);
}

TEST_F(StationFile, StringReadsKeepAtMost29Characters)
{
    write("[TCP]\nIPLeft=1234567890123456789012345678901234567890\n");
    // The 40-character value comes back as its first 29 characters.
    EXPECT_EQ(PrivateProfile::readString("TCP", "IPLeft", ""), "12345678901234567890123456789");
    EXPECT_EQ(PrivateProfile::readString("TCP", "IPRight", "192.168.60.4"), "192.168.60.4");
}

TEST_F(StationFile, KeyWithTrailingSpaceIsFound)
{
    write("[Calibration]\nMeasureStart =1\n");
    // The name with a trailing blank matches the file's "MeasureStart =1" line.
    EXPECT_EQ(PrivateProfile::readInt("Calibration", "MeasureStart ", 0), 1);
}

TEST_F(StationFile, SettingsObjectAndProfileReadsShareKeysAndText)
{
    ASSERT_TRUE(StationSettings::setValue("Calibration/LeftStart", 280));
    ASSERT_TRUE(StationSettings::setValue("TCP/IPLeft", QString::fromUtf8("左侧扫描仪")));
    EXPECT_EQ(PrivateProfile::readInt("Calibration", "LeftStart", 265), 280);
    EXPECT_EQ(PrivateProfile::readString("TCP", "IPLeft", ""), QString::fromUtf8("左侧扫描仪"));
    // The file is in the system code page, as a Windows station writes it.
    QFile f("VUD4odorOreruv.ini");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The stored bytes are the local code page encoding of the text, not UTF-8.
    EXPECT_TRUE(f.readAll().contains(IniDocument::encodeLocal(QString::fromUtf8("左侧扫描仪"))));
    // Nothing is cached: a change on disk is seen by the next read.
    ASSERT_TRUE(StationSettings::setValue("Calibration/LeftStart", 300));
    EXPECT_EQ(PrivateProfile::readInt("Calibration", "LeftStart", 265), 300);
}

TEST_F(StationFile, GarbageAndHugeLinesGiveDefaults)
{
    // The explicit length 30 keeps the embedded zero bytes. A header missing ']', a key without
    // '=', and a 100000-character line follow before the real section, whose last line has no
    // newline yet still reads 271.
    QByteArray junk("\xff\xfe\x00\x01[Calibration\nLeftStart\n=5\n", 30);
    junk += QByteArray(100000, 'x');
    junk += "\n[Calibration]\nLeftStart=271";
    write(junk);
    EXPECT_EQ(PrivateProfile::readInt("Calibration", "LeftStart", 265), 271);
    EXPECT_EQ(PrivateProfile::readInt("Calibration", "LeftEnd", 500), 500);
}

TEST_F(StationFile, WindowsFoldersAndSerialPortsMapToLocalPaths)
{
    // C: and D: are dropped, "Program Files" loses its blank, and another drive becomes a
    // lower-case folder, "e". COM1 maps to /dev/ttyS0.
    EXPECT_EQ(StationPaths::fromWindowsPath("C:\\GxTemp\\{abc}_1.jpg"), "GxTemp/{abc}_1.jpg");
    EXPECT_EQ(StationPaths::fromWindowsPath("D:\\DataImages\\x.jpg"), "DataImages/x.jpg");
    EXPECT_EQ(StationPaths::fromWindowsPath("c:/Program Files/TestCmd.flag"),
        "ProgramFiles/TestCmd.flag");
    EXPECT_EQ(StationPaths::fromWindowsPath("E:\\other\\file.txt"), "e/other/file.txt");
    EXPECT_EQ(StationPaths::serialDevice(1), "/dev/ttyS0");
    write(
        "[Linux]\nGxTemp=/var/lib/gantrix/pictures\nSerialDevice=/dev/ttyUSB%1\nCOM7=/dev/pts/9\n");
    // Once the [Linux] section exists, GxTemp points elsewhere. The %1 pattern takes the port
    // number as given, so 3 gives ttyUSB3, and an explicit COM7 entry wins over the pattern.
    EXPECT_EQ(
        StationPaths::fromWindowsPath("C:\\GxTemp\\a.jpg"), "/var/lib/gantrix/pictures/a.jpg");
    EXPECT_EQ(StationPaths::serialDevice(3), "/dev/ttyUSB3");
    EXPECT_EQ(StationPaths::serialDevice(7), "/dev/pts/9");
}

TEST(UserSettingsStore, StoresTextUnderV10AndFallsBackToDefaults)
{
    QTemporaryDir config;
    // Pointing XDG_CONFIG_HOME at a temporary folder places the user file there, which the
    // filePath checks confirm.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    EXPECT_EQ(UserSettings::value("V1.0/Netmode", "1").toString(), "1");
    ASSERT_TRUE(UserSettings::setValue("V1.0/Netmode", "0"));
    EXPECT_EQ(UserSettings::value("V1.0/Netmode", "1").toString(), "0");
    EXPECT_TRUE(UserSettings::filePath().startsWith(config.path()));
    EXPECT_TRUE(UserSettings::filePath().endsWith("Corvanta/Gantrix.conf"));
}

} // namespace

namespace {

TEST(UserDefaults, GiveTheStoreDefaults)
{
    struct Case {
        const char *key;
        const char *value;
    } cases[] = {
        { "V1.0/Netmode", "1" },
        { "V1.0/LocalPort", "9966" },
        { "V1.0/CameraUser", "system" },
        { "V1.0/CameraPassword", "" },
        { "V1.0/CommandNetFilePath", "c:/Program Files/" },
        { "V1.0/Unknown", "" },
    };
    // An unknown key yields an empty string.
    for (const Case &c : cases)
        EXPECT_EQ(UserDefaults::value(c.key), QString::fromUtf8(c.value)) << c.key;
    // These two defaults are checked by length only: 34 and 10 characters.
    EXPECT_EQ(UserDefaults::value("V1.0/Jkxlh").size(), 34);
    EXPECT_EQ(UserDefaults::value("V1.0/Jyjgbh").size(), 10);
}

} // namespace
