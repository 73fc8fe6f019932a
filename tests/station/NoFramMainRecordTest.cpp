// The saved record is what the station measured: each case tries the window
// the wrong way round (typing over a measured value, saving without a serial
// number, changing a stored record before printing it, saving twice, moving on
// from an unsaved result) and looks at the stored row, pictures and report.

#include "StationWindowFixture.h"

#include "records/ReportPrinter.h"
#include "records/SampleMeasurements.h"
#include "station/MissingFieldMarks.h"
#include "station/ReportPages.h"

#include <QDirIterator>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QToolButton>

using namespace stationtest;

namespace {

const char *const measuredFields[]
    = { "le_length_m", "le_width_m", "le_height_m", "le_LeftFender_m", "le_RightFender_m",
          "le_CargoboxLength_m", "le_CargoboxWidth_m", "le_CargoboxHeight_m", "le_TotalWeight_m",
          "le_AxisDis1_m", "le_AxisDis2_m", "le_AxisDis3_m", "le_AxisDis4_m" };

const QString discardQuestion = QStringLiteral("当前测量结果尚未保存，是否放弃？");

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString today()
{
    return QDate::currentDate().toString("yyyyMMdd");
}

class RecordTest : public StationWindowTest
{
protected:
    void SetUp() override
    {
        StationWindowTest::SetUp();
        UserSettings::setValue("V1.0/MeasureFender", "1");
        UserSettings::setValue("V1.0/MeasureCargobox", "1");
        ASSERT_TRUE(QDir().mkpath("GxTemp"));
    }

    QString text(const char *name) const { return child<QLineEdit>(name)->text(); }
    void type(const char *name, const QString &value) { child<QLineEdit>(name)->setText(value); }

    // The operator's keys in a field that has the focus.
    void typeKeys(const char *name, const char *keys)
    {
        auto *field = child<QLineEdit>(name);
        field->setFocus();
        QTest::keyClicks(field, QString::fromLatin1(keys));
    }

    // The job of a light truck as the operator types it after 下一次测量.
    void typeJob()
    {
        child<QComboBox>("cb_VehicleType")->setEditText(QStringLiteral("H31 轻型普通货车"));
        type("le_plateNo", QStringLiteral("苏A12345"));
        type("le_VIN", "LGAX3A1234F012345");
        type("le_VehicleOwner", QStringLiteral("运输公司"));
        type("le_CheckNo", "2");
        type("le_length", "12000");
        type("le_width", "2500");
        type("le_height", "4000");
    }

    // A passage of the vehicle: its record, the camera pictures taken as it
    // left (contents name the vehicle) and its result.
    void measure(const QByteArray &vehicle = "vehicle 1")
    {
        const QString prefix = QStringLiteral("Datas/0/R20160508_092901$");
        ASSERT_TRUE(writeFile(prefix + "F.rec", "front\n"));
        window->engine().SetRecordPrefix(prefix);
        ASSERT_TRUE(writeFile("GxTemp/1.jpg", vehicle + " front"));
        ASSERT_TRUE(writeFile("GxTemp/2.jpg", vehicle + " rear"));
        ASSERT_TRUE(writeFile("GxTemp/R20160508_092901_1.jpg", vehicle + " profile 1"));
        ASSERT_TRUE(writeFile("GxTemp/R20160508_092901_2.jpg", vehicle + " profile 2"));
        window->ScanComplete(12110, 2490, 3990, -598, 607, 2342, 6185, "R20160508_092901");
    }

    // A camera picture taken later under the temporary name (the next
    // vehicle leaving, an empty lane).
    static void laterSnapshot()
    {
        ASSERT_TRUE(writeFile("GxTemp/1.jpg", "later snapshot front"));
        ASSERT_TRUE(writeFile("GxTemp/2.jpg", "later snapshot rear"));
    }

    static QSqlRecord row(const QString &id)
    {
        QSqlQuery q;
        q.prepare("select * from MEASURE where id = ?");
        q.addBindValue(id);
        return q.exec() && q.next() ? q.record() : QSqlRecord();
    }

    static int rows()
    {
        QSqlQuery q("select count(*) from MEASURE");
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Started, background built, a new measurement with its serial number,
    // the job typed and the vehicle measured: an unsaved result.
    void unsavedResult(bool remote = false)
    {
        window.reset();
        open(remote);
        startAndLearnBackground();
        window->NewMeasurement();
        typeJob();
        measure();
        ASSERT_EQ(text("le_length_m"), "12110");
        ASSERT_TRUE(window->hasUnsavedResult());
    }
};

} // namespace

TEST_F(RecordTest, MeasuredValuesAreFilledByTheStationOnly)
{
    open();
    startAndLearnBackground();
    click("tb_next");
    typeJob();
    // Before the passage the operator cannot put a value into the measured column...
    for (const char *name : measuredFields) {
        typeKeys(name, "134009");
        EXPECT_EQ(text(name), QString()) << name;
        EXPECT_TRUE(child<QLineEdit>(name)->isReadOnly()) << name;
    }
    // ...nor type over the station's values afterwards.
    measure();
    typeKeys("le_length_m", "\b\b\b134009");
    EXPECT_EQ(text("le_length_m"), "12110");
    typeKeys("le_CargoboxLength_m", "9");
    EXPECT_EQ(text("le_CargoboxLength_m"), "6185");

    click("tb_save");
    ASSERT_EQ(window->statusCode(), 9) << info().toStdString();
    const QSqlRecord r = row(text("le_Serialnumber"));
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r.value("length").toString(), "12110");
    EXPECT_EQ(r.value("CargoBoxLength_man").toString(), "6185");
    // Saved, the result still is the station's.
    typeKeys("le_width_m", "1");
    EXPECT_EQ(text("le_width_m"), "2490");
}

TEST_F(RecordTest, NoResultIsSavedWithoutASerialNumber)
{
    const struct {
        const char *name;
        bool remote;
        const char *serial;
    } cases[] = {
        { "local, empty", false, "" },
        { "local, blanks", false, "   " },
        { "remote-control, empty", true, "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        open(c.remote);
        typeJob();
        measure();
        type("le_Serialnumber", QString::fromLatin1(c.serial));
        BoxWatcher boxes(QMessageBox::Ok);
        window->savedata();
        EXPECT_EQ(window->statusCode(), 7);
        EXPECT_EQ(rows(), 0);
        EXPECT_FALSE(window->isStoredRecord());
        EXPECT_TRUE(MissingFieldMarks::isMarked(child<QLineEdit>("le_Serialnumber")));
        if (c.remote) {
            EXPECT_TRUE(boxes.boxes().isEmpty());
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1);
            EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("保存"));
            EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("检测信息不全，无法保存，请检查！"));
        }
    }
}

// 开始测量 without 下一次测量: the serial number is drawn when the measurement
// starts, so the result can be saved; a serial number typed in is kept.
TEST_F(RecordTest, StartingWithAnEmptySerialNumberDrawsTheNext)
{
    open();
    startAndLearnBackground();
    typeJob();
    ASSERT_EQ(text("le_Serialnumber"), QString());
    click("tb_Start");
    ASSERT_EQ(window->engine().Status(), 9) << info().toStdString();
    EXPECT_EQ(text("le_Serialnumber"), "01" + today() + "0001");
    measure();
    click("tb_save");
    EXPECT_EQ(window->statusCode(), 9);
    EXPECT_FALSE(row("01" + today() + "0001").isEmpty());

    // The next vehicle's serial number comes from the line: it stays.
    BoxWatcher boxes(QMessageBox::Yes);
    type("le_Serialnumber", "LINE-0815");
    window->StartMeasure(); // as the remote host's command does
    EXPECT_EQ(text("le_Serialnumber"), "LINE-0815");
    EXPECT_TRUE(boxes.boxes().isEmpty()) << "a saved result goes without a question";
}

// A stored H21 record loaded over a live G13 job: its own layout, every field
// locked, 获取质量 refused, and the preview prints the stored row even when
// something changed a field.
TEST_F(RecordTest, AStoredRecordIsShownAndPrintedAsStored)
{
    UserSettings::setValue("V1.0/MeasureWeight", "1");
    UserSettings::setValue("V1.0/CheckWeight", "0");
    ASSERT_TRUE(writeFile("weight.txt", "15200\n"));
    UserSettings::setValue("V1.0/MeasureWeightFile", QFileInfo("weight.txt").absoluteFilePath());
    ASSERT_TRUE(testdata::insertSampleMeasurements());
    open();
    ReportPages *pages = ReportPages::attach(window.get());
    child<QComboBox>("cb_VehicleType")->setEditText(QStringLiteral("G13 重型罐式全挂车"));
    ASSERT_FALSE(child<QWidget>("le_LeftFender_m")->isVisibleTo(window.get()));

    click("tb_back");
    ASSERT_EQ(text("le_Serialnumber"), "WW2014071200002");
    for (const char *name : { "le_LeftFender", "le_LeftFender_m", "le_CargoboxLength",
             "le_CargoboxLength_m", "le_TotalWeight_m" })
        EXPECT_TRUE(child<QWidget>(name)->isVisibleTo(window.get())) << name;
    EXPECT_EQ(text("le_LeftFender_m"), "595");
    EXPECT_EQ(text("le_TotalWeight_m"), "7820");

    typeKeys("le_Serialnumber", "9");
    typeKeys("le_TotalWeight_m", "9");
    typeKeys("le_height", "9");
    EXPECT_EQ(text("le_Serialnumber"), "WW2014071200002");
    EXPECT_EQ(text("le_TotalWeight_m"), "7820");
    EXPECT_EQ(text("le_height"), "3300");
    EXPECT_FALSE(child<QToolButton>("tb_GetWeight")->isEnabled());
    click("tb_GetWeight");
    EXPECT_FALSE(window->GetWeight()) << "as the slot is reached without the button";
    EXPECT_EQ(text("le_TotalWeight_m"), "7820");

    click("tb_Preview");
    auto *view = child<QTextBrowser>("webView4Print");
    QString shown = view->toPlainText();
    EXPECT_TRUE(shown.contains("WW2014071200002"));
    EXPECT_TRUE(shown.contains("7820"));
    EXPECT_FALSE(shown.contains("15200"));

    // Whatever writes into the fields, the report is the stored row's.
    type("le_Serialnumber", "FORGED");
    type("le_TotalWeight_m", "15200");
    type("le_length_m", "134009");
    ASSERT_TRUE(pages->buildReport());
    shown = view->toPlainText();
    EXPECT_TRUE(shown.contains("WW2014071200002"));
    EXPECT_FALSE(shown.contains("FORGED"));
    EXPECT_FALSE(shown.contains("15200"));
    EXPECT_FALSE(shown.contains("134009"));
    EXPECT_TRUE(shown.contains("8995"));

    // With side boards and cargo box no longer measured, the record still
    // shows the values it holds.
    UserSettings::setValue("V1.0/MeasureFender", "0");
    UserSettings::setValue("V1.0/MeasureCargobox", "0");
    window.reset();
    open();
    ReportPages::attach(window.get());
    click("tb_back");
    for (const char *name :
        { "le_LeftFender", "le_LeftFender_m", "le_CargoboxLength", "le_CargoboxLength_m" })
        EXPECT_TRUE(child<QWidget>(name)->isVisibleTo(window.get())) << name;
    EXPECT_EQ(text("le_CargoboxLength_m"), "6185");
}

// Saved twice, a result keeps the pictures taken with its vehicle; a picture
// taken later under the temporary name never becomes its own.
TEST_F(RecordTest, SavingTwiceKeepsThePicturesOfThePassage)
{
    open();
    typeJob();
    type("le_Serialnumber", "01201605080007");
    measure("vehicle 1");
    laterSnapshot(); // before the first save
    click("tb_save");
    const QSqlRecord first = row("01201605080007");
    ASSERT_FALSE(first.isEmpty());
    const char *columns[] = { "CapImg1", "CapImg2", "CapImg3", "CapImg4" };
    const char *contents[]
        = { "vehicle 1 front", "vehicle 1 rear", "vehicle 1 profile 1", "vehicle 1 profile 2" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(readFile(first.value(columns[i]).toString()), contents[i]) << columns[i];

    laterSnapshot(); // after it
    QTest::qWait(1100); // the second save carries a later stamp
    BoxWatcher yes(QMessageBox::Yes);
    type("le_plateNo", QStringLiteral("苏A12346")); // the operator corrects the plate
    click("tb_save");
    ASSERT_EQ(yes.boxes().size(), 1);
    EXPECT_EQ(yes.boxes()[0].text, QStringLiteral("流水号已经存在，是否移除该记录？"));
    const QSqlRecord second = row("01201605080007");
    ASSERT_EQ(second.value("carnumber").toString(), QStringLiteral("苏A12346"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(second.value(columns[i]).toString(), first.value(columns[i]).toString())
            << columns[i];
        EXPECT_EQ(readFile(second.value(columns[i]).toString()), contents[i]) << columns[i];
    }
    QStringList stored;
    QDirIterator it("DataImages", { "*.jpg" });
    while (it.hasNext())
        stored << it.next();
    EXPECT_EQ(stored.size(), 4) << stored.join(' ').toStdString();
}

// Each way of moving on from a measured, unsaved result asks first in local
// control mode; No keeps the result as it was.
TEST_F(RecordTest, AnUnsavedResultIsNotThrownAwayWithoutAsking)
{
    ASSERT_TRUE(testdata::insertSampleMeasurements());
    // 开始测量 is locked while a result is shown; the remote host's command
    // and the command-file cycle reach the slot.
    const std::pair<const char *, std::function<void()>> actions[] = {
        { "下一次测量", [this] { click("tb_next"); } },
        { "开始测量", [this] { window->StartMeasure(); } },
        { "下一条", [this] { click("tb_gonext"); } }, // a stored record follows the serial
        { "系统关闭", [this] { click("tb_SystemInit"); } },
        { "退出系统", [this] { click("tb_Exit"); } },
    };
    for (const auto &[action, run] : actions) {
        SCOPED_TRACE(action);
        unsavedResult();
        ReportPages::attach(window.get());
        const QString serial = text("le_Serialnumber");
        BoxWatcher no(QMessageBox::No);
        run();
        ASSERT_EQ(no.boxes().size(), 1);
        EXPECT_EQ(no.boxes()[0].title, QStringLiteral("请确认"));
        EXPECT_EQ(no.boxes()[0].text, discardQuestion);
        EXPECT_EQ(text("le_Serialnumber"), serial);
        EXPECT_EQ(text("le_length_m"), "12110");
        EXPECT_EQ(text("le_plateNo"), QStringLiteral("苏A12345"));
        EXPECT_TRUE(child<QWidget>("tb_save")->isEnabled());
        EXPECT_TRUE(window->hasUnsavedResult());
        EXPECT_TRUE(window->isSystemStarted());
        EXPECT_TRUE(window->isVisible());
    }

    // Yes to 下一次测量: the next job starts empty, with the next serial number.
    unsavedResult();
    const QString serial = text("le_Serialnumber");
    {
        BoxWatcher yes(QMessageBox::Yes);
        click("tb_next");
        ASSERT_EQ(yes.boxes().size(), 1);
        EXPECT_EQ(yes.boxes()[0].text, discardQuestion);
    }
    EXPECT_FALSE(window->hasUnsavedResult());
    EXPECT_NE(text("le_Serialnumber"), serial);
    for (const char *name :
        { "le_length_m", "le_plateNo", "le_VIN", "le_VehicleOwner", "le_CheckNo", "le_length" })
        EXPECT_EQ(text(name), QString()) << name;

    // Yes to 开始测量: the result goes, the next passage is measured.
    unsavedResult();
    {
        BoxWatcher yes(QMessageBox::Yes);
        window->StartMeasure();
        ASSERT_EQ(yes.boxes().size(), 1);
    }
    EXPECT_EQ(window->engine().Status(), 9);
    EXPECT_EQ(text("le_length_m"), QString());
    EXPECT_FALSE(child<QWidget>("tb_save")->isEnabled());
    EXPECT_FALSE(QFile::exists("GxTemp/R20160508_092901_cam1.jpg"));

    // A saved result goes without a question.
    unsavedResult();
    click("tb_save");
    ASSERT_EQ(window->statusCode(), 9);
    {
        BoxWatcher boxes(QMessageBox::No);
        click("tb_next");
        EXPECT_TRUE(boxes.boxes().isEmpty());
        EXPECT_EQ(text("le_length_m"), QString());
    }

    // Remote-control mode does what the host says.
    unsavedResult(true);
    {
        BoxWatcher boxes(QMessageBox::No);
        window->NewMeasurement();
        EXPECT_TRUE(boxes.boxes().isEmpty());
        EXPECT_FALSE(window->hasUnsavedResult());
        EXPECT_EQ(text("le_length_m"), QString());
    }
}

// Without a job source each vehicle's job is typed afresh; the line and the
// platform fill the job themselves and keep it.
TEST_F(RecordTest, NextMeasurementClearsTheLastVehiclesJobWhenItIsTyped)
{
    const struct {
        const char *name;
        bool remote;
        const char *commandFileMode;
        bool cleared;
    } cases[] = {
        { "local, typed jobs", false, "0", true },
        { "local, command files", false, "1", false },
        { "remote-control", true, "0", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UserSettings::setValue("V1.0/CommandNetmode", c.commandFileMode);
        window.reset();
        open(c.remote);
        startAndLearnBackground();
        typeJob();
        window->NewMeasurement();
        for (const char *name : { "le_plateNo", "le_VIN", "le_VehicleOwner", "le_CheckNo" })
            EXPECT_EQ(text(name).isEmpty(), c.cleared) << name;
    }
}

// Saved, loaded back and printed: the PDF says what the row holds.
TEST_F(RecordTest, APrintedRecordIsTheStoredRow)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed (scripts/install-deps.sh)";
    if (ReportPrinter::printerConfigured())
        GTEST_SKIP() << "a printer is configured: printing opens the print dialog";
    UserSettings::setValue("V1.0/MeasureWeight", "1");
    UserSettings::setValue("V1.0/CheckWeight", "0");
    open();
    ReportPages::attach(window.get());
    startAndLearnBackground();
    click("tb_next");
    typeJob();
    type("le_TotalWeight", "4000");
    measure();
    type("le_TotalWeight_m", "4080"); // as the scale gives it
    click("tb_save");
    ASSERT_EQ(window->statusCode(), 9);
    const QString serial = text("le_Serialnumber");
    const QSqlRecord r = row(serial);

    click("tb_next");
    type("le_Serialnumber", "");
    click("tb_back"); // the newest stored record
    ASSERT_EQ(text("le_Serialnumber"), serial);
    type("le_TotalWeight_m", "15200"); // nothing may change what is printed
    click("pb_PreviewPrint");
    const QString pdf = "Reports/" + serial + ".pdf";
    ASSERT_TRUE(QFile::exists(pdf)) << info().toStdString();
    QProcess process;
    process.start("pdftotext", { "-layout", pdf, "-" });
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString printed = QString::fromUtf8(process.readAllStandardOutput());
    for (const char *column : { "id", "carnumber", "carstyle", "vehicleId", "department", "length",
             "width", "height", "length_man", "width_man", "height_man", "zbzl_man", "zbzl" }) {
        const QString value = r.value(column).toString();
        ASSERT_FALSE(value.isEmpty()) << column;
        EXPECT_TRUE(printed.contains(value)) << column << " " << value.toStdString();
    }
    const QDateTime stored = QDateTime::fromString(r.value("time").toString(), "yyyy-MMdd hh:mm");
    EXPECT_TRUE(printed.contains(stored.toString(QStringLiteral("yyyy年MM月dd日hh:mm"))));
    EXPECT_FALSE(printed.contains("15200"));
}
