/*
 * Tests how the station turns measured and reference dimensions into the result file
 * TestResult.flag: the bytes on disk, the deviation percentages, the per-dimension pass flags and
 * the separate station verdicts. The fields helper builds the input, ResultFile and
 * ResultJudgement are called directly or through ResultUpload, and readBack decodes what landed on
 * disk. Judging follows the MeasureEnd value in the station file, and a failed write must raise
 * exactly one warning message.
 */
#include "PlatformTestSupport.h"

#include "foundation/IniDocument.h"
#include "platform/ResultFile.h"
#include "platform/ResultJudgement.h"
#include "platform/ResultUpload.h"

namespace {

using platformtest::Messages;
using platformtest::PlatformTest;
using platformtest::WorkingFolder;

// Builds a ResultFields from strings; the axle distances are always the same, with the last two
// empty so the file shows those keys without values.
ResultFields fields(const QString &l, const QString &w, const QString &h, const QString &rl,
    const QString &rw, const QString &rh, bool newVehicle)
{
    ResultFields f;
    f.length = l;
    f.width = w;
    f.height = h;
    f.referenceLength = rl;
    f.referenceWidth = rw;
    f.referenceHeight = rh;
    f.axleDistances = { "4705", "1352", "", "" };
    f.newVehicle = newVehicle;
    return f;
}

QString readBack(const WorkingFolder &folder)
{
    QFile f(folder.filePath("TestResult.flag"));
    // A missing file yields a marker string, so text assertions fail with a readable value instead
    // of aborting.
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return IniDocument::decodeLocal(f.readAll());
}

class ResultFileTest : public PlatformTest
{
};

TEST_F(ResultFileTest, FileCarriesTheResultInTheSystemCodePage)
{
    WorkingFolder folder;
    const ResultFields f = fields("12110", "2500", "3340", "12000", "2490", "3350", true);
    ASSERT_TRUE(ResultFile::write(folder.path(), f, false));
    QFile raw(folder.filePath("TestResult.flag"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // GBK bytes of "[结果]".
    EXPECT_TRUE(bytes.startsWith("[\xbd\xe1\xb9\xfb]\r\n"));
    // The expected percentages match (measured − reference) / reference × 100: (12110 − 12000) /
    // 12000 × 100 = 0.916667 and (3340 − 3350) / 3350 × 100 = −0.298507. Lines end in CRLF and the
    // last one has no line break.
    EXPECT_EQ(IniDocument::decodeLocal(bytes),
        "[结果]\r\n长=12110\r\n宽=2500\r\n高=3340\r\n"
        "长百分比=0.916667\r\n宽百分比=0.401606\r\n高百分比=-0.298507\r\n"
        "长判定=1\r\n宽判定=1\r\n高判定=1\r\n"
        "一二轴轴距=4705\r\n二三轴轴距=1352\r\n三四轴轴距=\r\n四五轴轴距=");
}

TEST_F(ResultFileTest, PassFlags)
{
    struct Case {
        const char *name;
        ResultFields fields;
        bool judged;
        std::array<int, 3> expected;
    };
    const Case cases[] = {
        { "not judged: all pass whatever the deviation",
            fields("15000", "3000", "5000", "12000", "2490", "3350", true), false, { 1, 1, 1 } },
        { "new vehicle: 0.92 % passes",
            fields("12110", "2490", "3350", "12000", "2490", "3350", true), true, { 1, 1, 1 } },
        { "new vehicle: 1.25 % and 150 mm fail",
            fields("12150", "2490", "3350", "12000", "2490", "3350", true), true, { 0, 1, 1 } },
        { "in service: 1.25 % passes",
            fields("12150", "2490", "3350", "12000", "2490", "3350", false), true, { 1, 1, 1 } },
        { "small vehicle: 50 mm pass although 1.2 %",
            fields("4050", "1800", "1500", "4000", "1800", "1500", true), true, { 1, 1, 1 } },
        { "after a failing length nothing else is judged",
            fields("15000", "3000", "5000", "12000", "2490", "3350", true), true, { 0, 1, 1 } },
        { "a failing width after a passing length",
            fields("12000", "3000", "5000", "12000", "2490", "3350", false), true, { 1, 0, 1 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each expected array holds at most one 0: only the first failing dimension, in length,
        // width, height order, is flagged, even when later dimensions deviate as far as in the
        // all-fail case.
        EXPECT_EQ(ResultJudgement::resultFileFlags(c.fields, c.judged), c.expected);
    }
}

TEST_F(ResultFileTest, ZeroReferencesWriteNonFiniteValues)
{
    // With zero references the percentage divides by zero: 9000 / 0 gives inf, 0 / 0 gives nan and
    // the empty height also gives nan; −5 / 0 gives −inf.
    const QString text = ResultFile::text(fields("9000", "0", "", "0", "0", "0", true), true);
    EXPECT_TRUE(text.contains("长百分比=inf\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("宽百分比=nan\r\n"));
    EXPECT_TRUE(text.contains("高百分比=nan\r\n"));
    EXPECT_TRUE(ResultFile::text(fields("-5", "0", "0", "0", "0", "0", true), false)
                    .contains("长百分比=-inf\r\n"));
}

TEST_F(ResultFileTest, OldFileIsReplacedAndTheSettingJudges)
{
    WorkingFolder folder;
    // The old file is longer than any result, so a leftover 'x' after the write would show it was
    // overwritten without being truncated.
    folder.writeFile("TestResult.flag", QByteArray(10000, 'x'));
    folder.writeStationFile("[Calibration]\nMeasureEnd=1\n");
    // Judging is on while MeasureEnd is 1; the value 2 written at the end of the test turns it
    // off.
    EXPECT_TRUE(ResultFile::judgedFlags());
    ResultUpload upload(nullptr);
    ASSERT_TRUE(upload.writeResultFile(
        fields("15000", "3000", "5000", "12000", "2490", "3350", true), folder.path()));
    const QString text = readBack(folder);
    EXPECT_TRUE(text.startsWith("[结果]\r\n长=15000\r\n"));
    EXPECT_FALSE(text.contains('x'));
    // Through ResultUpload the flags follow the station setting, so the first failing dimension,
    // length, gets 0 and the others stay 1.
    EXPECT_TRUE(text.contains("长判定=0\r\n宽判定=1\r\n高判定=1\r\n"));

    folder.writeStationFile("[Calibration]\nMeasureEnd=2\n");
    EXPECT_FALSE(ResultFile::judgedFlags());
}

TEST_F(ResultFileTest, UnwritableFolderIsReported)
{
    WorkingFolder folder;
    ResultUpload upload(nullptr);
    Messages messages(&upload);
    EXPECT_FALSE(upload.writeResultFile(
        fields("1", "1", "1", "1", "1", "1", false), folder.filePath("no/such/folder")));
    ASSERT_EQ(messages.received.size(), 1);
    EXPECT_EQ(messages.received[0].title, "警告");
    EXPECT_EQ(messages.received[0].text, "系统无法写入测量结果数据！");
}

TEST_F(ResultFileTest, StationJudgementOfTheDimensions)
{
    // Inclusive on the passing side; both allowances must be exceeded to fail.
    struct Case {
        ResultFields fields;
        std::array<bool, 3> expected;
    };
    const Case cases[] = {
        { fields("12110", "2490", "3350", "12000", "2490", "3350", true), { true, true, true } },
        { fields("12150", "2490", "3350", "12000", "2490", "3350", true), { false, true, true } },
        { fields("12150", "2490", "3350", "12000", "2490", "3350", false), { true, true, true } },
        { fields("12000", "2600", "3200", "12000", "2490", "3350", true), { true, false, false } },
        { fields("4050", "1810", "1500", "4000", "1800", "1500", true), { true, true, true } },
        { fields("4101", "1851", "1500", "4000", "1800", "1500", true), { false, false, true } },
    };
    // Unlike the file flags, these verdicts judge each dimension on its own, so width and height
    // can both fail, as in the 2600 and 3200 case.
    for (const Case &c : cases)
        EXPECT_EQ(ResultJudgement::dimensionVerdicts(c.fields), c.expected)
            << c.fields.length.toStdString() << " " << c.fields.width.toStdString();
}

} // namespace
