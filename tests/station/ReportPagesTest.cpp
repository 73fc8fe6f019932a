/*
 * Drives the station window's report pages against the two sample measurement rows. The fixture
 * inserts the samples, opens the window and attaches ReportPages to it; tests then click buttons
 * by object name and read the widgets back. Stepping with tb_back and tb_gonext loads stored
 * records into the job fields and locks them. The query page filters by date and VIN and loads the
 * selected row. The preview and print paths build the report from whichever record is loaded, and
 * saving a live result switches the report to the stored pictures and time until a new measurement
 * starts.
 */
#include "StationWindowFixture.h"

#include "records/ReportPrinter.h"
#include "records/ReportQueryModel.h"
#include "records/SampleMeasurements.h"
#include "station/ReportPages.h"

#include <QDateEdit>
#include <QTextBrowser>
#include <QTextDocument>

using stationtest::BoxWatcher;
using stationtest::StationWindowTest;

namespace {

class ReportPagesTest : public StationWindowTest
{
protected:
    // Order matters: the samples must be in the database before open(), and ReportPages::attach
    // needs the opened window; the returned reference is the same object kept in pages.
    ReportPages &attach()
    {
        EXPECT_TRUE(testdata::insertSampleMeasurements());
        open();
        pages = ReportPages::attach(window.get());
        return *pages;
    }

    // Reads a field by object name whether it is a combo box or a line edit, so the expectation
    // tables can mix both; a name that is not a combo box falls through to child<QLineEdit>.
    QString field(const char *name) const
    {
        if (auto *box = window->findChild<QComboBox *>(QString::fromLatin1(name)))
            return box->currentText();
        return child<QLineEdit>(name)->text();
    }

    // Set only by attach, so tests that use pages call attach first.
    ReportPages *pages = nullptr;
};

// The database holds the two sample rows: WW2014071200001 (a car)
// and WW2014071200002 (a medium truck, the newest).
TEST_F(ReportPagesTest, StepsLoadStoredRecordsIntoTheFieldsAndLockTheJob)
{
    attach();
    child<QLineEdit>("le_Serialnumber")->clear();
    click("tb_back"); // empty serial number: the newest record
    EXPECT_EQ(field("le_Serialnumber"), "WW2014071200002");
    // Each pair is a widget name and the text it must show after the newest row is loaded; an
    // empty expectation means the stored row leaves that field blank.
    const std::pair<const char *, const char *> truck[] = {
        { "le_plateNo", "苏B67890" },
        { "cb_VehicleType", "H21 中型普通货车" },
        { "le_length_m", "8995" },
        { "le_width_m", "2490" },
        { "le_height_m", "3280" },
        { "le_VIN", "LGAX3A1234F012345" },
        { "le_VehicleOwner", "运输公司" },
        { "le_length", "9000" },
        { "le_width", "2500" },
        { "le_height", "3300" },
        { "le_LeftFender", "600" },
        { "le_LeftFender_m", "595" },
        { "le_RightFender_m", "602" },
        { "le_CargoboxLength", "6200" },
        { "le_CargoboxWidth_m", "2342" },
        { "le_TotalWeight", "7800" },
        { "le_TotalWeight_m", "7820" },
        { "le_AxisDis1", "4500" },
        { "le_AxisDis2_m", "1352" },
        { "le_AxisDis4_m", "" },
        { "le_CheckNo", "" },
    };
    for (const auto &[name, value] : truck)
        EXPECT_EQ(field(name), QString::fromUtf8(value)) << name;
    // The truck loads check type index 1; the car at 267 loads index 0.
    EXPECT_EQ(child<QComboBox>("cb_CheckType")->currentIndex(), 1);
    EXPECT_TRUE(pages->isStoredRecord());
    EXPECT_EQ(pages->storedTime(), QStringLiteral("2014年07月12日09:30"));
    // The sample rows' pictures are not on this machine.
    EXPECT_EQ(child<QLabel>("widget_FrontImage")->text(), QStringLiteral("图片丢失"));
    EXPECT_EQ(child<QLabel>("widget_RearImage")->text(), QStringLiteral("图片丢失"));
    // Once a stored record is loaded, the job fields are disabled, so the loaded values cannot be
    // edited as a new job.
    for (const char *name : { "le_plateNo", "le_VIN", "cb_VehicleType", "cb_CheckType",
             "le_VehicleOwner", "le_CheckNo", "le_length", "le_TotalWeight", "le_AxisDis4" })
        EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;

    click("tb_gonext"); // at the newest: nothing changes
    EXPECT_EQ(field("le_Serialnumber"), "WW2014071200002");
    click("tb_back");
    EXPECT_EQ(field("le_Serialnumber"), "WW2014071200001");
    EXPECT_EQ(field("le_plateNo"), QStringLiteral("苏A12345"));
    EXPECT_EQ(child<QComboBox>("cb_CheckType")->currentIndex(), 0);
    click("tb_gonext");
    EXPECT_EQ(field("le_Serialnumber"), "WW2014071200002");

    // With the default network mode, re-enabling unlocks the dimension fields as well.
    pages->setJobFieldsEnabled(true);
    EXPECT_TRUE(child<QWidget>("le_length")->isEnabled());
    UserSettings::setValue("V1.0/ConnectNetmode", "1"); // platform network mode
    pages->setJobFieldsEnabled(true);
    EXPECT_TRUE(child<QWidget>("le_plateNo")->isEnabled());
    // In network mode "1", setJobFieldsEnabled(true) enables the plate at 275 but leaves these
    // fields disabled.
    for (const char *name : { "le_VehicleOwner", "le_length", "le_LeftFender", "le_AxisDis1" })
        EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;
}

TEST_F(ReportPagesTest, QueryFindsTheDayAndSelectLoadsTheRow)
{
    attach();
    // Both date edits are set to the sample day, and the VIN fragment matches only one sample row,
    // as the row count of 1 shows.
    const QDate day(2014, 7, 12);
    child<QDateEdit>("datestart")->setDate(day);
    child<QDateEdit>("dateend")->setDate(day);
    child<QLineEdit>("vinquery")->setText("LSVAB");
    click("pb_Query");
    ASSERT_EQ(pages->model()->rowCount(), 1);
    auto *table = child<QTableView>("tableView");
    // The result table hides column 8 and widens column 9 to 200 pixels.
    EXPECT_TRUE(table->isColumnHidden(8));
    EXPECT_EQ(table->columnWidth(9), 200);
    table->selectRow(0);
    click("pb_Select");
    EXPECT_EQ(field("le_Serialnumber"), "WW2014071200001");
    EXPECT_EQ(field("le_plateNo"), QStringLiteral("苏A12345"));

    child<QLineEdit>("platenumberquery")->setText("苏A");
    // Reset clears the plate filter and puts both dates back to today, but leaves the VIN filter
    // as it was.
    click("pb_Reset");
    EXPECT_TRUE(field("platenumberquery").isEmpty());
    EXPECT_EQ(field("vinquery"), "LSVAB");
    EXPECT_EQ(child<QDateEdit>("datestart")->date(), QDate::currentDate());
    EXPECT_EQ(child<QDateEdit>("dateend")->date(), QDate::currentDate());
}

TEST_F(ReportPagesTest, PreviewShowsTheReportOfTheLoadedRecordAndPrintingWritesThePdf)
{
    attach();
    click("tb_back");
    click("tb_Preview");
    const QString shown = child<QTextBrowser>("webView4Print")->toPlainText();
    EXPECT_TRUE(shown.contains("WW2014071200002"));
    EXPECT_TRUE(shown.contains(QStringLiteral("2014年07月12日09:30")));
    EXPECT_TRUE(shown.contains(QStringLiteral("XX检测站")));
    // The shown report must contain no '$' character.
    EXPECT_FALSE(shown.contains("$"));
    // Saves a picture of the window next to the build output; the test does not check it.
    window->grab().save(QString::fromLatin1(GANTRIX_BINARY_DIR "/report-preview.png"));

    // With a printer configured, printing opens a dialog that would block the test, so the PDF
    // check runs only without one.
    if (ReportPrinter::printerConfigured())
        GTEST_SKIP() << "a printer is configured: printing opens the print dialog";
    click("pb_PreviewPrint"); // tb_print is enabled only by a live result
    // The PDF goes to Reports under the current directory and is named after the loaded serial
    // number.
    EXPECT_TRUE(QFile::exists("Reports/WW2014071200002.pdf"));
}

TEST_F(ReportPagesTest, PreviewStepsShowTheReportOfTheRecordTheyLoad)
{
    attach();
    click("tb_back"); // the newest, WW2014071200002
    click("tb_Preview");
    // Waits until the print preview panel is open, because the steps below act on the preview's
    // buttons.
    ASSERT_TRUE(
        stationtest::waitFor([&] { return window->isPanelOpen(NoFramMain::PrintPreview); }));
    auto *view = child<QTextBrowser>("webView4Print");
    ASSERT_TRUE(view->toPlainText().contains("WW2014071200002"));

    click("tb_back"); // the preview's 上一条
    EXPECT_EQ(field("le_Serialnumber"), "WW2014071200001");
    // Stepping from the preview loads the record into the fields and also rebuilds the shown
    // report, so the previous serial number disappears from it.
    EXPECT_TRUE(view->toPlainText().contains("WW2014071200001"));
    EXPECT_FALSE(view->toPlainText().contains("WW2014071200002"));
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("苏A12345")));

    click("tb_gonext"); // 下一条
    EXPECT_EQ(field("le_Serialnumber"), "WW2014071200002");
    EXPECT_TRUE(view->toPlainText().contains("WW2014071200002"));
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("苏B67890")));

    // At the newest record nothing is loaded and the report stays.
    click("tb_gonext");
    EXPECT_TRUE(view->toPlainText().contains("WW2014071200002"));
}

TEST_F(ReportPagesTest, IncompleteJobIsRefusedWithCodeFive)
{
    // The watcher is given QMessageBox::Ok and records the boxes shown, which are read back below
    // by title and text.
    BoxWatcher boxes(QMessageBox::Ok);
    attach();
    child<QLineEdit>("le_plateNo")->clear();
    // Clearing the plate makes the job incomplete; buildReport refuses it and keeps error code 5
    // both in the pages and in the window.
    EXPECT_FALSE(pages->buildReport());
    EXPECT_EQ(pages->lastErrorCode(), 5);
    EXPECT_EQ(window->statusCode(), 5); // left for the remote host
    // Waits for a box to be recorded before reading the first one.
    ASSERT_TRUE(stationtest::waitFor([&] { return !boxes.boxes().isEmpty(); }));
    EXPECT_EQ(boxes.boxes().first().title, QStringLiteral("打印"));
    EXPECT_EQ(boxes.boxes().first().text, QStringLiteral("检测信息不全，请检查！"));
}

// After saving, the report shows the pictures and the time of the stored
// record, not the temporary pictures of the live result.
TEST_F(ReportPagesTest, AfterSavingTheReportUsesTheSavedPicturesAndTime)
{
    // The watcher is given Yes, so a confirmation asked during saving is accepted.
    BoxWatcher boxes(QMessageBox::Yes);
    attach();
    // The folders and files below give the passage a front record under its record prefix, plus
    // camera and profile pictures in GxTemp, with the profile ones named after the passage.
    ASSERT_TRUE(QDir().mkpath("GxTemp"));
    ASSERT_TRUE(QDir().mkpath("Datas/0"));
    child<QComboBox>("cb_VehicleType")->setEditText(QStringLiteral("H31 轻型普通货车"));
    child<QComboBox>("cb_CheckType")->setCurrentIndex(1);
    child<QComboBox>("cb_PlateNoType")->setEditText("01");
    const struct {
        const char *name;
        const char *value;
    } job[] = { { "le_Serialnumber", "01201605080011" }, { "le_plateNo", "苏A12345" },
        { "le_VIN", "LGAX3A1234F012345" }, { "le_VehicleOwner", "运输公司" }, { "le_CheckNo", "1" },
        { "le_length", "6000" }, { "le_width", "2200" }, { "le_height", "2800" } };
    for (const auto &f : job)
        child<QLineEdit>(f.name)->setText(QString::fromUtf8(f.value));
    const QString prefix = QStringLiteral("Datas/0/R20160508_101500$");
    for (const QString &name : { prefix + "F.rec", QStringLiteral("GxTemp/1.jpg"),
             QStringLiteral("GxTemp/2.jpg"), QStringLiteral("GxTemp/R20160508_101500_1.jpg"),
             QStringLiteral("GxTemp/R20160508_101500_2.jpg") }) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("picture");
    }
    // The engine is given the record prefix before ScanComplete reports the passage, whose last
    // argument is the name the profile pictures carry.
    window->engine().SetRecordPrefix(prefix);
    window->ScanComplete(6010, 2210, 2790, 0, 0, 0, 0, "R20160508_101500");

    ASSERT_TRUE(pages->buildReport());
    EXPECT_FALSE(pages->isStoredRecord());
    // Reads the report HTML from the view's reportHtml property rather than its plain text, so
    // picture paths can be checked.
    QString html = child<QTextBrowser>("webView4Print")->property("reportHtml").toString();
    EXPECT_TRUE(html.contains("GxTemp")) << "a live result shows the temporary pictures";

    click("tb_save");
    ASSERT_TRUE(window->isStoredRecord());
    EXPECT_TRUE(pages->isStoredRecord());
    // After saving, the pages and the window agree on the stored pictures and time.
    EXPECT_EQ(pages->storedImages(), window->storedPictures());
    EXPECT_EQ(pages->storedTime(), window->storedTime());
    ASSERT_TRUE(pages->buildReport());
    html = child<QTextBrowser>("webView4Print")->property("reportHtml").toString();
    EXPECT_TRUE(html.contains(window->storedTime())) << html.toStdString();
    // Empty picture paths are skipped; each non-empty one must appear in its HTML-escaped form.
    for (const QString &picture : window->storedPictures()) {
        if (!picture.isEmpty()) {
            EXPECT_TRUE(html.contains(picture.toHtmlEscaped())) << picture.toStdString();
        }
    }
    EXPECT_FALSE(html.contains("GxTemp"));

    // A new measurement forgets the stored record again.
    window->NewMeasurement();
    EXPECT_FALSE(pages->isStoredRecord());
}

// The preview slot shows the report a little smaller than printed; a second
// preview does not shrink it further.
TEST_F(ReportPagesTest, PreviewZoomsTheReportOnce)
{
    attach();
    click("tb_back");
    auto *view = child<QTextBrowser>("webView4Print");
    // The font size before any preview is the printed size.
    const qreal printed = view->document()->defaultFont().pointSizeF();
    pages->Preview();
    EXPECT_NEAR(
        view->document()->defaultFont().pointSizeF(), printed * ReportPages::PreviewZoom, 0.01);
    // A second Preview must leave the size at the printed size times PreviewZoom, showing that the
    // zoom is not compounded.
    pages->Preview();
    EXPECT_NEAR(
        view->document()->defaultFont().pointSizeF(), printed * ReportPages::PreviewZoom, 0.01);
    EXPECT_TRUE(view->toPlainText().contains("WW2014071200002"));
    pages->QueryShow();
    // The page is shown inside its panel; the panel itself stays hidden until it slides in.
    EXPECT_FALSE(child<QWidget>("widgetQuery")->isHidden());
}

} // namespace
