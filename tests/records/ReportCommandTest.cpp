/*
 * Runs the gantrix-cli report tool as a child process in the station working folder that
 * ReportTest sets up, and checks three things: its exit status, the JSON object it prints on
 * standard output, and the text of the PDF it writes, read back through pdftotext. SetUp stores
 * one complete MEASURE row whose picture file exists, then closes the local database so the tool
 * can open the file itself. Any test that adds rows afterwards must close the database again
 * before running the tool. The failure table pairs each argument list with the exit status and
 * result string the tool must give.
 */
#include "ReportFixture.h"
#include "SampleMeasurements.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gmock/gmock.h>

using recordstest::ReportTest;
using ::testing::HasSubstr;

namespace {

// Exit status and parsed standard output of one tool run; json is an empty object when the output
// is not a JSON object.
struct ToolRun {
    int status = -1;
    QJsonObject json;
};

// gantrix-cli report, run in the test's working folder ("<root>/bin").
ToolRun report(const QStringList &arguments)
{
    // No working directory is set, so the tool inherits the test's current folder, which
    // ReportTest::SetUp changed to "<root>/bin"; relative paths given to the tool resolve there.
    QProcess process;
    process.setProgram(QStringLiteral(GANTRIX_BINARY_DIR "/tools/gantrix-cli"));
    process.setArguments(QStringList { "report" } + arguments);
    process.start();
    // Waits up to two minutes; a timeout fails the test, but the exit code and whatever output
    // exists are still read.
    EXPECT_TRUE(process.waitForFinished(120000));
    ToolRun run;
    run.status = process.exitCode();
    const QByteArray out = process.readAllStandardOutput();
    // Output that does not parse gives an empty object, so value("result") reads as "", which is
    // what the usage-error cases expect.
    run.json = QJsonDocument::fromJson(out).object();
    return run;
}

// Returns the PDF's text as pdftotext writes it to standard output ("-"), keeping the page layout
// so the strings appear as printed.
QString pdfText(const QString &pdf)
{
    QProcess process;
    process.start("pdftotext", { "-layout", pdf, "-" });
    EXPECT_TRUE(process.waitForFinished(60000));
    return QString::fromUtf8(process.readAllStandardOutput());
}

class ReportCommandTest : public ReportTest
{
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        // Every test here reads the PDF through pdftotext, so without it the whole fixture is
        // skipped rather than failed.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            GTEST_SKIP() << "poppler-utils are not installed (scripts/install-deps.sh)";
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(30, 120, 60));
        ASSERT_TRUE(QDir().mkpath("DataImages"));
        // The file name matches the CapImg1 value below, a path relative to the working folder
        // "<root>/bin".
        ASSERT_TRUE(picture.save("DataImages/20161213_183000$_1.jpg"));
        // Time uses the stored "yyyy-MMdd hh:mm" pattern; the first test expects it printed as
        // 2016年12月13日18:30.
        insertMeasure({ { "id", "SN2016121300001" }, { "carnumber", "苏E55555" },
            { "carstyle", "H21 中型普通货车" }, { "length", 9110 }, { "width", 2380 },
            { "height", 3255 }, { "vehicleId", "LGAX3A1234F012345" }, { "time", "2016-1213 18:30" },
            { "department", "运输公司" }, { "length_man", 9000 }, { "width_man", 2500 },
            { "height_man", 3300 }, { "CapImg1", "DataImages/20161213_183000$_1.jpg" },
            { "IsNewVehicle", false }, { "CheckNo", 2 } });
        // Left open, this connection would hold the database file the tool opens separately.
        LocalDatabase::close(); // the tool opens the file on its own
    }
};

TEST_F(ReportCommandTest, StoredRecordGoesToThePdfOfItsSerialNumber)
{
    // With --workdir "<root>/bin", the PDF lands in its Reports folder under the serial number,
    // and the JSON gives that absolute path.
    const ToolRun run = report({ "SN2016121300001", "--workdir", root.filePath("bin") });
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.json.value("result").toString(), "ok");
    const QString pdf = root.filePath("bin/Reports/SN2016121300001.pdf");
    EXPECT_EQ(run.json.value("pdf").toString(), pdf);
    const QString text = pdfText(pdf);
    EXPECT_THAT(text.toStdString(), HasSubstr("SN2016121300001"));
    EXPECT_THAT(text.toStdString(), HasSubstr("机动车外廓尺寸测量报告"));
    EXPECT_THAT(text.toStdString(), HasSubstr("2016年12月13日18:30"));
    EXPECT_THAT(text.toStdString(), HasSubstr("XX检测站"));
    // The standard design was written for the working folder.
    EXPECT_TRUE(QFile::exists(root.filePath("html/printMeasureQB.htm")));
}

TEST_F(ReportCommandTest, OutputFileIsTakenFromTheCallersFolder)
{
    // Reopens the database fresh, adds the two sample rows, and closes it again so the tool can
    // read them.
    ASSERT_TRUE(openFresh());
    ASSERT_TRUE(testdata::insertSampleMeasurements());
    LocalDatabase::close();
    // No --workdir is passed, so the relative --out name resolves against the current folder
    // "<root>/bin", checked below.
    const ToolRun run = report({ "--out", "seed.pdf", "WW2014071200002" });
    ASSERT_EQ(run.status, 0);
    EXPECT_THAT(pdfText(root.filePath("bin/seed.pdf")).toStdString(), HasSubstr("WW2014071200002"));
}

TEST_F(ReportCommandTest, FailuresHaveTheirStatus)
{
    // Exit 2 with no_record for an unknown serial number; exit 2 with database_failed for a
    // working folder with no database; exit 1 with no JSON result for no arguments, an unknown
    // option, or --out without a value.
    const struct {
        QStringList arguments;
        int status;
        const char *result;
    } cases[] = {
        { { "NOSUCH" }, 2, "no_record" },
        { { "SN2016121300001", "--workdir", "/" }, 2, "database_failed" },
        { {}, 1, "" },
        { { "SN2016121300001", "--bogus" }, 1, "" },
        { { "SN2016121300001", "--out" }, 1, "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ToolRun run = report(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.json.value("result").toString(), QString::fromLatin1(c.result));
    }
    // An incomplete stored job is refused.
    ASSERT_TRUE(openFresh());
    // Only id and plate are set and every other column is NULL, which the tool answers with status
    // 4.
    insertMeasure({ { "id", "SN3" }, { "carnumber", "苏E1" } });
    LocalDatabase::close();
    const ToolRun incomplete = report({ "SN3" });
    EXPECT_EQ(incomplete.status, 4);
    EXPECT_EQ(incomplete.json.value("result").toString(), "incomplete_job");
}

} // namespace
