/*
 * Builds a measurement report from ReportFields with MeasureReport and the default template,
 * prints the HTML to PDF through ReportPrinter, and checks the file with poppler's pdfinfo,
 * pdftotext and pdfimages. The database-backed tests run in the ReportTest working folder and are
 * skipped when pdftotext or pdfinfo is missing. The plain tests check that pdfPath keeps any
 * serial number inside the report folder, and that configure sets A4 paper, fixed margins and a
 * first-page-only range.
 */
#include "ReportFixture.h"

#include "records/MeasureReport.h"
#include "records/ReportPrinter.h"
#include "records/ReportTemplate.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include <gmock/gmock.h>

using recordstest::ReportTest;
using ::testing::HasSubstr;

namespace {

// Runs a poppler tool and returns its standard output.
QString poppler(const QString &tool, const QStringList &arguments)
{
    // A tool that hangs or exits non-zero fails the test, with its error output attached to the
    // message.
    QProcess process;
    process.start(tool, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << tool.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Writes a 640×480 JPG of one colour with a dark gray block, creating the parent folder first; a
// failed save fails the test.
void writePicture(const QString &path, const QColor &color)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.fillRect(120, 200, 400, 140, Qt::darkGray);
    painter.end();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(image.save(path, "JPG"));
}

class ReportPrinterTest : public ReportTest
{
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()
            || QStandardPaths::findExecutable("pdfinfo").isEmpty())
            GTEST_SKIP() << "poppler-utils are not installed (scripts/install-deps.sh)";
    }
};

TEST_F(ReportPrinterTest, ReportIsOneA4PageWithTheSerialNumberAndTheChineseTitle)
{
    // Relative paths land under "<root>/bin/GxTemp", since the fixture made "<root>/bin" the
    // current folder.
    writePicture("GxTemp/1.jpg", QColor(40, 90, 160));
    writePicture("GxTemp/2.jpg", QColor(160, 90, 40));
    writePicture("GxTemp/R1_1.jpg", Qt::white);
    writePicture("GxTemp/R1_2.jpg", Qt::white);

    ReportFields fields;
    fields.serialNumber = "SN20261213001";
    fields.plate = "苏E55555";
    fields.category = "H21 中型普通货车";
    fields.vin = "LGAX3A1234F012345";
    fields.owner = "运输公司";
    fields.length = "9000";
    fields.width = "2500";
    fields.height = "3300";
    fields.lengthM = "9110";
    fields.widthM = "2380";
    fields.heightM = "3255";
    fields.imageName = "R1";
    // The department comes from the open local database rather than from a literal.
    fields.dept = MeasureReport::dept(QSqlDatabase::database());
    const auto report = MeasureReport::buildReport(
        fields, ReportTemplate::DefaultPath, QDateTime(QDate(2026, 12, 13), QTime(18, 30)));
    ASSERT_TRUE(report.built);

    // pdfPath only names the file: the folder plus the serial number and ".pdf".
    const QString pdf = ReportPrinter::pdfPath(root.filePath("Reports"), fields.serialNumber);
    EXPECT_EQ(pdf, root.filePath("Reports/SN20261213001.pdf"));
    ASSERT_TRUE(ReportPrinter::printToPdf(report.html, pdf));

    const QString info = poppler("pdfinfo", { pdf });
    EXPECT_THAT(info.toStdString(), HasSubstr("Pages:           1\n"));
    EXPECT_THAT(info.toStdString(), HasSubstr("pts (A4)"));

    const QString text = poppler("pdftotext", { "-layout", pdf, "-" });
    EXPECT_THAT(text.toStdString(), HasSubstr("SN20261213001"));
    EXPECT_THAT(text.toStdString(), HasSubstr("机动车外廓尺寸测量报告"));
    EXPECT_THAT(text.toStdString(), HasSubstr("XX检测站"));
    EXPECT_THAT(text.toStdString(), HasSubstr("苏E55555"));
    EXPECT_THAT(text.toStdString(), HasSubstr("2026年12月13日18:30"));
    EXPECT_THAT(text.toStdString(), HasSubstr("不合格"));
    EXPECT_THAT(text.toStdString(), ::testing::Not(HasSubstr("$")));

    // The pictures are in the page.
    const QString images = poppler("pdfimages", { "-list", pdf });
    // pdfimages -list prints two header lines and then one line per image, so at least six lines
    // means at least four pictures on the page.
    EXPECT_GE(images.split('\n', Qt::SkipEmptyParts).size(), 2 + 4) << images.toStdString();
}

TEST_F(ReportPrinterTest, LongReportIsCutToItsFirstPage)
{
    // One opening paragraph followed by 300 numbered ones, far more than one A4 page holds.
    QString html = QStringLiteral("<p>第一页 SN1</p>");
    for (int i = 0; i < 300; ++i)
        html += QStringLiteral("<p>行 %1</p>").arg(i);
    const QString pdf = root.filePath("Reports/long.pdf");
    ASSERT_TRUE(ReportPrinter::printToPdf(html, pdf));
    EXPECT_THAT(poppler("pdfinfo", { pdf }).toStdString(), HasSubstr("Pages:           1\n"));
    const QString text = poppler("pdftotext", { pdf, "-" });
    EXPECT_THAT(text.toStdString(), HasSubstr("第一页 SN1"));
    // The last paragraph is missing, because printToPdf keeps only page one and drops the
    // overflow.
    EXPECT_THAT(text.toStdString(), ::testing::Not(HasSubstr("行 299")));
}

// Each ".", "/", "\" and ":" becomes "_", while letters, digits, "-", "_" and Chinese text are
// kept; "../../etc/x" becomes "______etc_x" (six characters, six underscores), and an empty serial
// falls back to "report".
TEST(ReportPrinterPaths, SerialNumberNeverLeavesTheReportFolder)
{
    const struct {
        const char *serial;
        const char *file;
    } cases[] = {
        { "SN0001", "out/SN0001.pdf" },
        { "WW-2014_07", "out/WW-2014_07.pdf" },
        { "../../etc/x", "out/______etc_x.pdf" },
        { "/abs", "out/_abs.pdf" },
        { "a\\b:c", "out/a_b_c.pdf" },
        { "检验01", "out/检验01.pdf" },
        { "", "out/report.pdf" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            ReportPrinter::pdfPath("out", QString::fromUtf8(c.serial)), QString::fromUtf8(c.file));
}

TEST(ReportPrinterPage, A4WithTheReportMarginsAndTheFirstPageOnly)
{
    recordstest::ensureApplication();
    // Screen resolution is enough here, because only the page layout and range that configure sets
    // are read back.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    ReportPrinter::configure(printer);
    const QPageLayout layout = printer.pageLayout();
    EXPECT_EQ(layout.pageSize().id(), QPageSize::A4);
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    EXPECT_NEAR(margins.left(), 20, 0.01);
    EXPECT_NEAR(margins.top(), 13, 0.01);
    EXPECT_NEAR(margins.right(), 20, 0.01);
    EXPECT_NEAR(margins.bottom(), 13, 0.01);
    EXPECT_EQ(printer.printRange(), QPrinter::PageRange);
    EXPECT_EQ(printer.fromPage(), 1);
    EXPECT_EQ(printer.toPage(), 1);
}

} // namespace
