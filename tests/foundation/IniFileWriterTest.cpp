// Changing one key of a station file in place: the rest of the file, GBK
// comments and line endings included, stays byte for byte.
#include "foundation/IniFileWriter.h"
#include "foundation/IniDocument.h"
#include "foundation/PrivateProfile.h"
#include "foundation/StationSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Turns a UTF-8 literal into the bytes IniDocument::encodeLocal gives, so expected files hold the
// local code page form that the writer emits, not UTF-8.
QByteArray gbk(const char *utf8)
{
    return IniDocument::encodeLocal(QString::fromUtf8(utf8));
}

// On a failed open this returns a marker text rather than empty bytes, so a comparison against an
// expected file fails visibly instead of matching an empty expectation.
QByteArray readFileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The fatal assertions here end only this helper, as gtest does in any subroutine; the calling
// test then goes on with whatever was written.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A station file as an installer leaves it: GBK comments, CR LF line ends,
// blank lines, a section spelled in lower case and one split in two blocks.
QByteArray installedStationFile()
{
    // Holds the traps the writer must respect: the spaced "Port = 9008", the trailing blank in
    // "HeightLeft=3150 ", the lower-case [calibration] header, and a Calibration section split
    // around [LED].
    return gbk("; 车辆外廓尺寸测量站 配置文件\r\n"
               "\r\n"
               "[TCP]\r\n"
               "; 左侧扫描仪地址\r\n"
               "IPLeft=192.168.60.3\r\n"
               "Port = 9008\r\n"
               "\r\n"
               "# 标定参数（单位：毫米）\r\n"
               "[calibration]\r\n"
               "leftstart=270\r\n"
               "HeightLeft=3150 \r\n"
               "\r\n"
               "[LED]\r\n"
               "LEDType=2\r\n"
               "[Calibration]\r\n"
               "OffsetLeft=-1650\r\n"
               "; 结束\r\n");
}

// Each expected file is the input with exactly one line swapped, so a change to any other byte of
// the file makes the comparison fail.
TEST(IniFileWriter, ChangesOnlyTheValueOfAnExistingKey)
{
    const QByteArray file = installedStationFile();
    struct Case {
        const char *section, *key, *value;
        const char *before, *after; // the line as it was and as it must become
    } cases[] = {
        { "TCP", "IPLeft", "10.0.0.7", "IPLeft=192.168.60.3\r\n", "IPLeft=10.0.0.7\r\n" },
        // The spacing around '=' stays.
        { "TCP", "Port", "9010", "Port = 9008\r\n", "Port = 9010\r\n" },
        // Names compare without case; the file keeps its own spelling.
        { "Calibration", "LeftStart", "280", "leftstart=270\r\n", "leftstart=280\r\n" },
        { "CALIBRATION", "heightleft", "3300", "HeightLeft=3150 \r\n", "HeightLeft=3300\r\n" },
        // The second block of a section belongs to the same section.
        { "Calibration", "OffsetLeft", "-1700", "OffsetLeft=-1650\r\n", "OffsetLeft=-1700\r\n" },
        { "LED", "LEDType", "", "LEDType=2\r\n", "LEDType=\r\n" },
    };
    // The HeightLeft case shows that the line's trailing blank before CR LF is dropped:
    // "HeightLeft=3150 \r\n" becomes "HeightLeft=3300\r\n".
    for (const Case &c : cases) {
        const auto out = IniFileWriter::withValue(file, c.section, c.key, c.value);
        ASSERT_TRUE(out) << c.key;
        QByteArray expected = file;
        // Without this check, a mistyped before line would leave expected equal to the input and
        // make the comparison meaningless.
        ASSERT_TRUE(expected.contains(c.before)) << c.before;
        expected.replace(c.before, c.after);
        EXPECT_EQ(*out, expected) << c.section << "/" << c.key;
        // Reading back through IniDocument confirms that the case-blind lookup finds the new
        // value; for LEDType that is the empty string.
        EXPECT_EQ(IniDocument::parse(*out).value(c.section, c.key), QString::fromUtf8(c.value));
    }
}

// New lines copy the file's own line ending, and an empty file gets CR LF. A key goes after the
// last key of the section's first block, before any blank or comment lines leading to the next
// section. In the first case, Port=9008 lands between IPLeft=1 and the blank line.
TEST(IniFileWriter, AddsMissingKeysAndSectionsWithTheFilesLineEnding)
{
    struct Case {
        const char *name;
        QByteArray before;
        const char *section, *key, *value;
        QByteArray after;
    } cases[] = {
        { "key after the section's last key, before the next section's comment",
            "[TCP]\r\nIPLeft=1\r\n\r\n; next\r\n[LED]\r\nLEDType=1\r\n", "TCP", "Port", "9008",
            "[TCP]\r\nIPLeft=1\r\nPort=9008\r\n\r\n; next\r\n[LED]\r\nLEDType=1\r\n" },
        { "key of an empty section right after its header", "[CML]\n\n[LED]\nLEDType=1\n", "CML",
            "ComPort", "8", "[CML]\nComPort=8\n\n[LED]\nLEDType=1\n" },
        { "key into the first block of a split section",
            "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[A]\r\nz=3\r\n", "A", "w", "4",
            "[A]\r\nx=1\r\nw=4\r\n[B]\r\ny=2\r\n[A]\r\nz=3\r\n" },
        { "new section at the end, LF file", "[TCP]\nPort=9008\n", "LED", "LimitVelocity", "1389",
            "[TCP]\nPort=9008\n[LED]\nLimitVelocity=1389\n" },
        { "new section after a last line without line ending", "[TCP]\r\nPort=9008", "LED",
            "LEDPort", "3", "[TCP]\r\nPort=9008\r\n[LED]\r\nLEDPort=3\r\n" },
        { "key after a last line without line ending", "[TCP]\nPort=9008", "TCP", "IPLeft",
            "1.2.3.4", "[TCP]\nPort=9008\nIPLeft=1.2.3.4\n" },
        { "a CR ending the file becomes the CR of a CR LF", "[TCP]\nPort=1\r", "LED", "X", "1",
            "[TCP]\nPort=1\r\n[LED]\nX=1\n" },
        { "empty file: CR LF as Windows writes it", "", "TCP", "IPLeft", "1.2.3.4",
            "[TCP]\r\nIPLeft=1.2.3.4\r\n" },
        { "a key before any section is no key of the section", "Port=1\n[TCP]\n", "TCP", "Port",
            "2", "Port=1\n[TCP]\nPort=2\n" },
        { "the first of two equal keys is the one read", "[TCP]\nPort=1\nport=2\n", "TCP", "Port",
            "3", "[TCP]\nPort=3\nport=2\n" },
        { "a commented-out key stays a comment", "[TCP]\n;Port=1\n", "TCP", "Port", "2",
            "[TCP]\nPort=2\n;Port=1\n" },
    };
    for (const Case &c : cases) {
        // Each case passes the raw bytes in directly, so no file on disk is involved.
        const auto out = IniFileWriter::withValue(c.before, c.section, c.key, c.value);
        ASSERT_TRUE(out) << c.name;
        EXPECT_EQ(*out, c.after) << c.name;
    }
}

// Values with edge blanks, quotes, the characters ; # = [ ], an ideographic space or a lone quote
// must all come back unchanged from IniDocument::parse.
TEST(IniFileWriter, ValuesReadBackAsWritten)
{
    const QString values[] = {
        QString::fromUtf8("前置雷达"),
        QStringLiteral("  padded  "),
        QStringLiteral("\"quoted\""),
        QStringLiteral("'single'"),
        QStringLiteral("a=b;c#d[e]"),
        QString::fromUtf8("\u3000全角空格"),
        QStringLiteral("\""),
    };
    for (const QString &value : values) {
        const auto out = IniFileWriter::withValue(installedStationFile(), "TCP", "IPFront", value);
        ASSERT_TRUE(out) << value.toStdString();
        EXPECT_EQ(IniDocument::parse(*out).value("TCP", "IPFront"), value) << value.toStdString();
    }
    // Chinese text is stored in the code page, not as UTF-8.
    const auto out = IniFileWriter::withValue({}, "TCP", "IPFront", QString::fromUtf8("前置雷达"));
    // Starts from empty bytes, so the only Chinese text in the output is the written value.
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->contains(gbk("前置雷达")));
    EXPECT_FALSE(out->contains(QString::fromUtf8("前置雷达").toUtf8()));
}

// A falsy result means refusal. Each case would change the file's structure if written: the first
// would inject a new [TCP] section with IPRight, a bare CR would split the line, and ';', '[', '='
// or ']' in a name would turn it into a comment, header or value.
TEST(IniFileWriter, RefusesWhatCannotStandOnOneLine)
{
    struct Case {
        const char *section, *key, *value;
    } cases[] = {
        { "TCP", "IPLeft", "1.2.3.4\n[TCP]\nIPRight=6.6.6.6" },
        { "TCP", "IPLeft", "1.2.3.4\r" },
        { "TCP", "IP=Left", "x" },
        { "TCP", "", "x" },
        { "TCP", ";IPLeft", "x" },
        { "TCP", "[IPLeft", "x" },
        { "TCP]", "IPLeft", "x" },
        { "", "IPLeft", "x" },
        { "TCP\nX", "IPLeft", "x" },
    };
    for (const Case &c : cases)
        EXPECT_FALSE(IniFileWriter::withValue(installedStationFile(), c.section, c.key, c.value))
            << c.section << "/" << c.key;
}

// Gives each test its own temporary folder; path() names the ini file inside it.
class IniFileOnDisk : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path() const { return dir.filePath("VUD4odorOreruv.ini"); }
    QTemporaryDir dir;
};

// Routes writes through StationSettings, then checks the whole byte image and every reader against
// the installer's file.
TEST_F(IniFileOnDisk, StationSettingsWritesKeepTheInstallersFile)
{
    writeAll(path(), installedStationFile());
    ASSERT_TRUE(StationSettings::setValue("Calibration/LeftStart", 275, path()));
    ASSERT_TRUE(StationSettings::setValue("TCP/IPFront", "192.168.60.5", path()));
    ASSERT_TRUE(StationSettings::setValue("LED/LimitVelocity", "1500", path()));

    const QByteArray bytes = readFileText(path());
    QByteArray expected = installedStationFile();
    expected.replace("leftstart=270\r\n", "leftstart=275\r\n");
    // IPFront lands after Port, ahead of the blank line and comment that lead into [calibration].
    expected.replace("Port = 9008\r\n", "Port = 9008\r\nIPFront=192.168.60.5\r\n");
    // LimitVelocity goes into the [LED] block before the second Calibration header, since that
    // header starts another section.
    expected.replace("LEDType=2\r\n", "LEDType=2\r\nLimitVelocity=1500\r\n");
    EXPECT_EQ(bytes, expected);
    // The station's own reader sees the new values and every old one.
    EXPECT_EQ(PrivateProfile::readInt("Calibration", "LeftStart", 265, path()), 275);
    // The file holds -1650, so the default -1708 must not appear; this proves the untouched key
    // survived the writes.
    EXPECT_EQ(PrivateProfile::readInt("Calibration", "OffsetLeft", -1708, path()), -1650);
    EXPECT_EQ(PrivateProfile::readString("TCP", "IPFront", "", path()), "192.168.60.5");
    EXPECT_EQ(StationSettings::value("LED/LimitVelocity", "1389", path()).toFloat(), 1500.0f);
    // A GBK-aware editor sees the comments as they were written.
    EXPECT_TRUE(IniDocument::decodeLocal(bytes).contains(QString::fromUtf8("; 左侧扫描仪地址")));
    EXPECT_TRUE(
        IniDocument::decodeLocal(bytes).contains(QString::fromUtf8("# 标定参数（单位：毫米）")));
}

// A missing file is created with CR LF endings, as for an empty one.
TEST_F(IniFileOnDisk, MissingFileIsCreated)
{
    ASSERT_TRUE(IniFileWriter::setValue(path(), "TCP", "Port", "9008"));
    EXPECT_EQ(readFileText(path()), "[TCP]\r\nPort=9008\r\n");
}

TEST_F(IniFileOnDisk, FileThatCannotBeWrittenOrReadKeepsItsContent)
{
    writeAll(path(), installedStationFile());
    // A read-only station file keeps the old value.
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner));
    // Skips when the owner-only read permission still leaves the file writable for this process.
    if (QFileInfo(path()).isWritable())
        GTEST_SKIP() << "running with rights that write any file";
    EXPECT_FALSE(IniFileWriter::setValue(path(), "TCP", "Port", "1"));
    EXPECT_EQ(readFileText(path()), installedStationFile());
    // An unreadable one is not replaced by a file holding only the new key.
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::WriteOwner));
    if (QFile(path()).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that read any file";
    EXPECT_FALSE(IniFileWriter::setValue(path(), "TCP", "Port", "1"));
    // Read permission is restored so readFileText can compare the untouched bytes.
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(readFileText(path()), installedStationFile());
}

TEST_F(IniFileOnDisk, OversizedFileIsNotTruncated)
{
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // resize fills the file with zero bytes to one past the limit; setValue must refuse and leave
    // the size as it was.
    ASSERT_TRUE(f.resize(IniFileWriter::MaxFileSize + 1));
    f.close();
    EXPECT_FALSE(IniFileWriter::setValue(path(), "TCP", "Port", "1"));
    EXPECT_EQ(QFileInfo(path()).size(), IniFileWriter::MaxFileSize + 1);
}

} // namespace
