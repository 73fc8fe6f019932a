/*
 * Checks how command files are read and turned into vehicle jobs: the tolerant value rules, where
 * sections and keys go, serialised values, broken bytes, the file's life in the command folder,
 * the folder setting, and how a category name picks a list entry. Most tests build their text with
 * gbk(), so each file reaches CommandFileReader::parse in the code page with CR LF line ends.
 * CommandFile::vehicleJob then maps the parsed document to a VehicleJob. job() turns each optional
 * field into text so that a field left unset can be told apart from an empty one.
 */
#include "PlatformTestSupport.h"

#include "foundation/IniDocument.h"
#include "foundation/UserSettings.h"
#include "platform/CommandFile.h"
#include "platform/CommandFileReader.h"
#include "platform/VehicleJob.h"

#include <QDataStream>
#include <QStringList>

namespace {

using platformtest::PlatformTest;
using platformtest::WorkingFolder;

// A command file as the host program writes it: GBK, CR LF.
QByteArray gbk(const QString &text)
{
    // Each LF becomes CR LF before encoding, so the test texts can be written with plain "\n" and
    // still reach the reader in the form the comment above describes.
    QString crlf = text;
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    return IniDocument::encodeLocal(crlf);
}

QString job(const std::optional<QString> &v)
{
    // An unset field shows as "<unset>", so EXPECT_EQ against "" or "0" fails if the reader left
    // the field empty rather than giving it its default.
    return v.value_or(QStringLiteral("<unset>"));
}

class CommandFileTest : public PlatformTest
{
};

TEST_F(CommandFileTest, FullJobFillsEveryFieldFromGbkText)
{
    const auto doc = CommandFileReader::parse(
        gbk(QStringLiteral("[检测信息]\n"
                           "检验流水号=20260512001\n"
                           "是否新车=否\n"
                           "车牌号码=京A12345\n"
                           "号牌种类=01\n"
                           "发动机号=ENG88\n"
                           "底盘号码=LFV2A21K8D3012345\n"
                           "车辆类型=中型普通货车\n"
                           "车身颜色=白\n"
                           "车主单位=北京某某运输有限公司\n"
                           "出厂长=8995\n出厂宽=2490\n出厂高=3350\n"
                           "检测次数=2\n出厂重量=7800\n"
                           "一二轴轴距=4700\n二三轴轴距=1350\n三四轴轴距=0\n四五轴轴距=0\n"
                           "货箱出厂长=6200\n货箱出厂宽=2350\n货箱出厂高=600\n"
                           "栏板高度=600\n")));
    EXPECT_FALSE(doc.formatError);
    const VehicleJob j = CommandFile::vehicleJob(doc);
    EXPECT_EQ(job(j.serialNumber), "20260512001");
    // The check type is 0 here because the new-vehicle line reads "否".
    EXPECT_EQ(j.checkType, 0);
    EXPECT_EQ(job(j.plate), "京A12345");
    EXPECT_EQ(job(j.vin), "LFV2A21K8D3012345");
    EXPECT_EQ(job(j.category), "中型普通货车");
    // The category came as text, so it is marked as a list entry.
    EXPECT_EQ(j.categoryKind, VehicleJob::CategoryKind::ListEntry);
    EXPECT_EQ(job(j.owner), "北京某某运输有限公司");
    EXPECT_EQ(job(j.length), "8995");
    EXPECT_EQ(job(j.width), "2490");
    EXPECT_EQ(job(j.height), "3350");
    EXPECT_EQ(job(j.checkCount), "2");
    EXPECT_EQ(job(j.weight), "7800");
    EXPECT_EQ(job(j.axleDistances[0]), "4700");
    EXPECT_EQ(job(j.axleDistances[1]), "1350");
    EXPECT_EQ(job(j.cargoLength), "6200");
    EXPECT_EQ(job(j.cargoWidth), "2350");
    EXPECT_EQ(job(j.cargoHeight), "600");
    EXPECT_EQ(job(j.sideBoard), "600");
    // Read but not shown.
    EXPECT_FALSE(j.plateType.has_value());
}

TEST_F(CommandFileTest, MissingSectionOrEarlyStopGivesTheDefaults)
{
    // Each case stops the reading before any key of the job section is taken, so every field must
    // come out with its default.
    const QString cases[] = {
        // No section of that name.
        QStringLiteral("[其他]\n车牌号码=京A12345\n出厂长=8995\n"),
        // A comment right after the header ends the reading.
        QStringLiteral("[检测信息]\n; 来自主控\n车牌号码=京A12345\n出厂长=8995\n"),
        // So does a line without "=".
        QStringLiteral("[检测信息]\n车牌号码 京A12345\n出厂长=8995\n"),
        // And a line with an empty key.
        QStringLiteral("[检测信息]\n=京A12345\n出厂长=8995\n"),
        // An empty file.
        QString(),
    };
    for (const QString &text : cases) {
        SCOPED_TRACE(text.toStdString());
        const VehicleJob j = CommandFile::vehicleJob(CommandFileReader::parse(gbk(text)));
        EXPECT_EQ(job(j.serialNumber), "");
        EXPECT_EQ(job(j.plate), "");
        EXPECT_EQ(job(j.owner), "");
        // Text fields default to "" and measure fields default to "0", as the length, side board
        // and fourth axle distance below show.
        EXPECT_EQ(job(j.length), "0");
        EXPECT_EQ(job(j.sideBoard), "0");
        EXPECT_EQ(job(j.axleDistances[3]), "0");
        // Anything but "否" is a new vehicle, the empty default too.
        EXPECT_EQ(j.checkType, 1);
    }
}

TEST_F(CommandFileTest, ReadingRulesForValues)
{
    // The expected value is a QVariant so that the comma case can compare against a QStringList
    // while every other case compares against a string.
    struct Case {
        const char *line; // in section [s]
        QVariant expected;
    };
    const Case cases[] = {
        { "k=plain", QStringLiteral("plain") },
        { "k =  padded value  ", QStringLiteral("padded value") },
        { "k=value ; comment", QStringLiteral("value") },
        { "k=value # comment", QStringLiteral("value") },
        { "k=\"quoted; not # a comment\"", QStringLiteral("quoted; not # a comment") },
        { "k=\"  kept blanks  \"", QStringLiteral("  kept blanks  ") },
        { "k=a\\;b", QStringLiteral("a;b") }, { "k=tab\\there", QStringLiteral("tab\there") },
        { "k=\\\"q\\\" \\\\ \\? \\'", QStringLiteral("\"q\" \\ ? '") },
        { "k=\\a\\b\\f\\n\\r\\v", QString::fromLatin1("\a\b\f\n\r\v") },
        { "k=\\x41\\x4e", QStringLiteral("AN") }, { "k=\\101\\60", QStringLiteral("A0") },
        { "k=@@at", QStringLiteral("@at") }, { "k=a, b ,c", QStringList { "a", "b", "c" } },
        { "k=\"a,b\"", QStringLiteral("a,b") }, { "k=", QString() },
        { "\"k=x\"=y", QStringLiteral("<none>") }, // the "=" in quotes is part of the key
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // Each case line goes alone into section "s" and ends with a newline, so only the value
        // rules differ from case to case.
        const QByteArray bytes = QByteArray("[s]\n") + c.line + "\n";
        const auto doc = CommandFileReader::parse(bytes);
        EXPECT_EQ(doc.value("s", "k", QStringLiteral("<none>")), c.expected);
    }
}

TEST_F(CommandFileTest, ListValuesHaveNoText)
{
    // The owner with an unquoted comma reads as a list and gives "". The quoted VIN stays one
    // value, and "@@1" loses one "@".
    const VehicleJob j = CommandFile::vehicleJob(CommandFileReader::parse(
        gbk(QStringLiteral("[检测信息]\n车主单位=甲, 乙\n底盘号码=\"L,1\"\n出厂长=@@1\n"))));
    EXPECT_EQ(job(j.owner), "");
    EXPECT_EQ(job(j.vin), "L,1");
    EXPECT_EQ(job(j.length), "@1");
}

TEST_F(CommandFileTest, SectionsKeysAndFormatErrors)
{
    const auto doc = CommandFileReader::parse(gbk(QStringLiteral("top=1\n"
                                                                 "[General]\n"
                                                                 "alsoTop=2\n"
                                                                 "[%general]\n"
                                                                 "named=3\n"
                                                                 "[Case]\n"
                                                                 "Key=upper\n"
                                                                 "key=lower\n"
                                                                 "[检测信息\n"
                                                                 "车牌号码=京B00001\n")));
    // Keys before any section and keys under [General] both land in the unnamed section, while
    // "[%general]" names a section "general".
    EXPECT_EQ(doc.value("", "top"), "1");
    EXPECT_EQ(doc.value("", "alsoTop"), "2");
    EXPECT_EQ(doc.value("general", "named"), "3");
    // Keys are case-sensitive, so "Key" and "key" are two keys.
    EXPECT_EQ(doc.value("Case", "Key"), "upper");
    EXPECT_EQ(doc.value("Case", "key"), "lower");
    // A section line without "]" is an error, but its name still holds.
    EXPECT_TRUE(doc.formatError);
    EXPECT_EQ(job(CommandFile::vehicleJob(doc).plate), "京B00001");
}

TEST_F(CommandFileTest, SerialisedValues)
{
    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_0);
        // QVariant(4711) is serialised in the Qt 4.0 stream format, the form an "@Variant(...)"
        // value holds.
        out << QVariant(4711);
    }
    QByteArray escaped;
    // Each byte becomes a three-digit octal escape, so byte 0 gives "\000" and byte 10 gives
    // "\012", and the value line holds only printable characters.
    for (char c : data)
        escaped += QByteArray("\\") + QByteArray::number(uchar(c), 8).rightJustified(3, '0');
    const auto doc
        = CommandFileReader::parse("[s]\nk=@Variant(" + escaped + ")\nbad=@Variant(\\377)\n");
    EXPECT_EQ(doc.value("s", "k"), QVariant(4711));
    // The default 1 is passed, so an invalid result shows that the key was found but its value was
    // refused, not that the key was missing.
    EXPECT_FALSE(doc.value("s", "bad", 1).isValid());

    // Only plain values: a picture (type 65), say, is not made from a command file.
    const auto picture = CommandFileReader::parse("[s]\nk=@Variant(\\0\\0\\0\\101\\0)\n");
    EXPECT_FALSE(picture.value("s", "k", 1).isValid());
    // Nor a list that claims four thousand million elements.
    const auto list
        = CommandFileReader::parse("[s]\nk=@Variant(\\0\\0\\0\\13\\0\\377\\377\\377\\377)\n");
    EXPECT_FALSE(list.value("s", "k", 1).isValid());
}

TEST_F(CommandFileTest, BrokenFilesAreReadWithoutHarm)
{
    // Each of these inputs only has to parse and map without a crash. The runs of 4096 backslashes
    // and 4096 quotes drive the escape and quote handling to the end of the input.
    const QByteArray cases[] = {
        QByteArray("\xff\xfe\x00\x01[\x81\x30=\\", 9),
        QByteArray("[检测信息]\n检验流水号=\\x\n"),
        QByteArray("[检测信息]\n检验流水号=\"unterminated\n"),
        QByteArray("[检测信息]\n检验流水号=trailing\\"),
        QByteArray("[]\n=\n[[[\n"),
        QByteArray(4096, '\\'),
        QByteArray(4096, '"'),
    };
    for (const QByteArray &bytes : cases) {
        const auto doc = CommandFileReader::parse(bytes);
        (void)CommandFile::vehicleJob(doc);
    }
    SUCCEED();
}

TEST_F(CommandFileTest, FileInTheCommandFolder)
{
    WorkingFolder folder;
    // In an empty folder there is no file, no job to read, and nothing to take.
    EXPECT_FALSE(CommandFile::exists(folder.path()));
    EXPECT_FALSE(CommandFile::readVehicleJob(folder.path()).has_value());
    EXPECT_FALSE(CommandFile::consume(folder.path()));

    // "TestCmd.flag" is the name the command-file functions look for in the folder.
    folder.writeFile("TestCmd.flag", gbk(QStringLiteral("[检测信息]\n检验流水号=A1\n")));
    const auto j = CommandFile::readVehicleJob(folder.path());
    ASSERT_TRUE(j.has_value());
    EXPECT_EQ(job(j->serialNumber), "A1");
    // Reading leaves the file; taking the command deletes it.
    EXPECT_TRUE(CommandFile::exists(folder.path()));
    EXPECT_TRUE(CommandFile::consume(folder.path()));
    EXPECT_FALSE(CommandFile::exists(folder.path()));

    // Something far too large is not a command file.
    folder.writeFile("TestCmd.flag", QByteArray(CommandFileReader::MaxFileSize + 1, 'x'));
    EXPECT_FALSE(CommandFile::readVehicleJob(folder.path()).has_value());
}

TEST_F(CommandFileTest, CommandFolderFollowsTheSettingAndTheStationsFolderMap)
{
    WorkingFolder folder;
    // The default "c:/Program Files/" is the station's program-files folder.
    EXPECT_EQ(CommandFile::commandFolder(), "ProgramFiles/");
    // Once the user setting holds a path, that path is the command folder.
    UserSettings::setValue("V1.0/CommandNetFilePath", folder.path());
    EXPECT_EQ(CommandFile::commandFolder(), folder.path());
}

TEST_F(CommandFileTest, CategoryNameSelectsTheListEntry)
{
    // Entries hold a code, a blank and a name, and the name alone selects an entry. The bare code
    // "H21", an unknown name and the empty name all give 0, the empty first entry.
    const QStringList entries { "", "H21 中型普通货车", "K33 小型轿车", "H22 中型厢式货车" };
    EXPECT_EQ(VehicleJob::categoryListIndex(entries, "小型轿车"), 2);
    EXPECT_EQ(VehicleJob::categoryListIndex(entries, "中型厢式货车"), 3);
    EXPECT_EQ(VehicleJob::categoryListIndex(entries, "没有这种车"), 0);
    EXPECT_EQ(VehicleJob::categoryListIndex(entries, "H21"), 0);
    EXPECT_EQ(VehicleJob::categoryListIndex(entries, ""), 0);
}

} // namespace
