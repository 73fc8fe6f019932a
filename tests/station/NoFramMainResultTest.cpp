/*
 * Drives the station window through a typed job and a scan result, with the fender and cargo-box
 * options on, and checks what the fields show and what a save leaves in the MEASURE table, the
 * DataImages folder and the passage's front record. SetUp opens the window. typeJobAndMeasure
 * fills the job fields, writes a front record and four temporary pictures, then calls
 * ScanComplete. The tests then click tb_save and read the saved row back through row(). BoxWatcher
 * answers the questions a save asks, an SQLite trigger makes one insert fail, and the last test
 * replaces the typed result with an offline measurement of a recorded passage.
 */
#include "StationWindowFixture.h"

#include "support/TestData.h"

#include <QDirIterator>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QToolButton>

using namespace stationtest;

namespace {

// Succeeds only when the file opens and every byte is written. Truncate drops whatever an earlier
// run left at the same path.
bool writeResultFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Gives an empty array when the file cannot be opened, so a missing picture or record shows up as
// a failed comparison rather than an error.
QByteArray readResultFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The window's result display and saving, with the fender and cargo-box options on.
class NoFramMainResultTest : public StationWindowTest
{
protected:
    // Before the window is opened, turns on fender and cargo-box measurement and creates the
    // folders typeJobAndMeasure writes into. A failed mkpath stops the test here.
    void SetUp() override
    {
        StationWindowTest::SetUp();
        UserSettings::setValue("V1.0/MeasureFender", "1");
        UserSettings::setValue("V1.0/MeasureCargobox", "1");
        ASSERT_TRUE(QDir().mkpath("GxTemp"));
        ASSERT_TRUE(QDir().mkpath("Datas/0"));
        open();
    }

    QString text(const char *name) const { return child<QLineEdit>(name)->text(); }
    void type(const char *name, const QString &value) { child<QLineEdit>(name)->setText(value); }

    // The job an operator types in local mode.
    void typeJob(const char *category)
    {
        // The category is set first: the tests note that a category change empties the reference
        // fender and cargo fields.
        child<QComboBox>("cb_VehicleType")->setEditText(QString::fromUtf8(category));
        // Index 1 is what the saved IsNewVehicle column must equal, as the first test checks with
        // "1".
        child<QComboBox>("cb_CheckType")->setCurrentIndex(1);
        child<QComboBox>("cb_PlateNoType")->setEditText("01");
        // This serial number becomes the MEASURE row's id that row() looks up later.
        type("le_Serialnumber", "01201605080007");
        type("le_plateNo", "苏A12345");
        type("le_VIN", "LGAX3A1234F012345");
        type("le_VehicleOwner", "运输公司");
        type("le_CheckNo", "2");
        type("le_length", "12000");
        type("le_width", "2500");
        type("le_height", "4000");
    }

    // A typed job for a light truck and a finished passage with its pictures.
    void typeJobAndMeasure(const char *category = "H31 轻型普通货车")
    {
        typeJob(category);
        // Appending F.rec to this prefix gives the front record's name, and saving appends a line
        // to that file.
        const QString prefix = QStringLiteral("Datas/0/R20160508_092901$");
        // The front record starts as the single line front, so the first test can check that the
        // save's line is appended after it.
        ASSERT_TRUE(writeResultFile(prefix + "F.rec", "front\n"));
        window->engine().SetRecordPrefix(prefix);
        // Each picture's content is its own name, so reading a stored picture back shows which
        // source file went into which CapImg column.
        for (const char *name :
            { "1.jpg", "2.jpg", "R20160508_092901_1.jpg", "R20160508_092901_2.jpg" })
            ASSERT_TRUE(writeResultFile(QStringLiteral("GxTemp/") + name, name));
        // The arguments are length, width, height, left fender, right fender, cargo-box width and
        // cargo-box length, then the image name. The left fender -598 is shown as 598.
        window->ScanComplete(12110, 2490, 3990, -598, 607, 2342, 6185, "R20160508_092901");
    }

    // Runs on the default database connection. An empty record means the query failed or no row
    // has that id, and callers test for it with isEmpty.
    QSqlRecord row(const QString &id) const
    {
        QSqlQuery q;
        q.prepare("select * from MEASURE where id = ?");
        q.addBindValue(id);
        return q.exec() && q.next() ? q.record() : QSqlRecord();
    }

    // The row holds what the window shows.
    void expectRowMatchesFields(const QSqlRecord &r) const
    {
        // Each MEASURE column paired with the line edit whose text it must hold.
        const struct {
            const char *column;
            const char *field;
        } pairs[] = { { "id", "le_Serialnumber" }, { "carnumber", "le_plateNo" },
            { "length", "le_length_m" }, { "width", "le_width_m" }, { "height", "le_height_m" },
            { "vehicleId", "le_VIN" }, { "worker", "le_surveyor" },
            { "department", "le_VehicleOwner" }, { "length_man", "le_length" },
            { "width_man", "le_width" }, { "height_man", "le_height" },
            { "Leftfenderheight", "le_LeftFender" }, { "Rightfenderheight", "le_RightFender" },
            { "Leftfenderheight_man", "le_LeftFender_m" },
            { "Rightfenderheight_man", "le_RightFender_m" },
            { "CargoBoxLength", "le_CargoboxLength" }, { "CargoBoxWidth", "le_CargoboxWidth" },
            { "CargoBoxLength_man", "le_CargoboxLength_m" },
            { "CargoBoxWidth_man", "le_CargoboxWidth_m" }, { "CheckNo", "le_CheckNo" } };
        // The column name is streamed into each failure, so a mismatch names its column.
        for (const auto &p : pairs)
            EXPECT_EQ(r.value(p.column).toString(), text(p.field)) << p.column;
        EXPECT_EQ(
            r.value("carstyle").toString(), child<QComboBox>("cb_VehicleType")->currentText());
        EXPECT_EQ(r.value("hpzl").toString(), child<QComboBox>("cb_PlateNoType")->currentText());
        EXPECT_EQ(
            r.value("IsNewVehicle").toInt(), child<QComboBox>("cb_CheckType")->currentIndex());
        // The upload flag of a freshly saved row is a fixed value, whatever the fields hold.
        EXPECT_EQ(r.value("isupload").toString(), QStringLiteral("否"));
    }
};

} // namespace

TEST_F(NoFramMainResultTest, ResultIsShownAndSavedAsTheFieldsShowIt)
{
    typeJobAndMeasure();
    // The light-truck category gives body type 0 in both the window and the engine.
    EXPECT_EQ(window->bodyType(), 0);
    EXPECT_EQ(window->engine().BodyType(), 0);
    EXPECT_EQ(text("le_length_m"), "12110");
    EXPECT_EQ(text("le_width_m"), "2490");
    EXPECT_EQ(text("le_height_m"), "3990");
    // Fender values from ScanComplete are shown without their sign.
    EXPECT_EQ(text("le_LeftFender_m"), "598");
    EXPECT_EQ(text("le_RightFender_m"), "607");
    EXPECT_EQ(text("le_CargoboxWidth_m"), "2342");
    EXPECT_EQ(text("le_CargoboxLength_m"), "6185");
    // The category change emptied the reference fender and cargo fields; the
    // operator types them again before saving.
    EXPECT_EQ(info(), QStringLiteral("测量完成，请打印报表"));
    EXPECT_TRUE(child<QWidget>("tb_save")->isEnabled());
    EXPECT_FALSE(child<QWidget>("cb_VehicleType")->isEnabled());
    EXPECT_TRUE(child<QWidget>("le_CargoboxHeight")->isVisible());
    EXPECT_TRUE(child<QWidget>("le_LeftFender_m")->isVisible());
    type("le_LeftFender", "600");
    type("le_CargoboxLength", "6200");

    child<QAbstractButton>("tb_save")->click();
    // Status code 9 is the one a successful save must report.
    EXPECT_EQ(window->statusCode(), 9);
    EXPECT_EQ(info(), QStringLiteral("测量记录保存成功"));
    EXPECT_TRUE(window->isStoredRecord());

    const QSqlRecord r = row("01201605080007");
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r.value("carnumber").toString(), text("le_plateNo"));
    EXPECT_EQ(r.value("carstyle").toString(), QStringLiteral("H31 轻型普通货车"));
    EXPECT_EQ(r.value("length").toString(), text("le_length_m"));
    EXPECT_EQ(r.value("width").toString(), text("le_width_m"));
    EXPECT_EQ(r.value("height").toString(), text("le_height_m"));
    EXPECT_EQ(r.value("length_man").toString(), text("le_length"));
    EXPECT_EQ(r.value("vehicleId").toString(), text("le_VIN"));
    // The worker column comes from le_surveyor, which holds admin without being typed here.
    EXPECT_EQ(r.value("worker").toString(), QStringLiteral("admin"));
    EXPECT_EQ(r.value("department").toString(), text("le_VehicleOwner"));
    EXPECT_EQ(r.value("Leftfenderheight").toString(), "600");
    EXPECT_EQ(r.value("Leftfenderheight_man").toString(), text("le_LeftFender_m"));
    EXPECT_EQ(r.value("CargoBoxLength").toString(), "6200");
    EXPECT_EQ(r.value("CargoBoxWidth_man").toString(), "2342");
    EXPECT_EQ(r.value("IsNewVehicle").toString(), "1");
    EXPECT_EQ(r.value("hpzl").toString(), "01");
    EXPECT_EQ(r.value("CheckNo").toString(), "2");
    // Columns the window does not fill stay NULL.
    EXPECT_TRUE(r.value("zbzl").isNull());
    EXPECT_TRUE(r.value("AxisDis1").isNull());

    // The pictures under their stamp names, as the row and the window name them.
    const QRegularExpression stamp(
        QStringLiteral("^DataImages/\\d{8}_\\d{6}\\$_(1|2|111|222)\\.jpg$"));
    // CapImg1 and CapImg2 get the two camera pictures, and CapImg3 and CapImg4 get the two
    // pictures named after the image name. The stamp pattern allows the _1, _2, _111 and _222
    // suffixes.
    const char *columns[] = { "CapImg1", "CapImg2", "CapImg3", "CapImg4" };
    const char *contents[]
        = { "1.jpg", "2.jpg", "R20160508_092901_1.jpg", "R20160508_092901_2.jpg" };
    // Each path must fit the stamp pattern, hold the bytes of its source picture, and equal the
    // window's own list entry at the same index.
    for (int i = 0; i < 4; ++i) {
        const QString path = r.value(columns[i]).toString();
        EXPECT_TRUE(stamp.match(path).hasMatch()) << path.toStdString();
        EXPECT_EQ(readResultFile(path), contents[i]) << path.toStdString();
        EXPECT_EQ(window->storedPictures()[i], path);
    }
    // Decoded as GB18030 because the appended line carries Chinese text. The line holds %, the
    // serial, the measured then the manual length, width and height, the worker, the station name
    // and the plate type, separated by tabs.
    const QString front
        = QStringDecoder("GB18030").decode(readResultFile("Datas/0/R20160508_092901$F.rec"));
    EXPECT_TRUE(front.startsWith(QStringLiteral("front\n%01201605080007\t12110\t2490\t3990\t12000\t"
                                                "2500\t4000\tadmin\tXX检测站\t01\t")))
        << front.toStdString();
    EXPECT_TRUE(front.endsWith("\t1\n"));
}

TEST_F(NoFramMainResultTest, RepeatedSaveAsksAndAFailedReplacementKeepsTheRow)
{
    typeJobAndMeasure();
    // This first save creates the row the later saves collide with.
    child<QAbstractButton>("tb_save")->click();
    ASSERT_FALSE(row("01201605080007").isEmpty());

    {
        // This watcher answers No to the question about the existing serial, and it lives only in
        // this block.
        BoxWatcher no(QMessageBox::No);
        // A changed measured length makes any replacement visible in the row.
        type("le_length_m", "12111");
        child<QAbstractButton>("tb_save")->click();
        ASSERT_EQ(no.boxes().size(), 1);
        EXPECT_EQ(no.boxes()[0].title, QStringLiteral("请确认"));
        EXPECT_EQ(no.boxes()[0].text, QStringLiteral("流水号已经存在，是否移除该记录？"));
        // Answering No leaves status code 8 and keeps the stored length at 12110.
        EXPECT_EQ(window->statusCode(), 8);
        EXPECT_EQ(row("01201605080007").value("length").toString(), "12110");
    }

    // The trigger makes every insert into MEASURE abort, so the replacement that the Yes answer
    // starts cannot write its row.
    QSqlQuery trigger;
    ASSERT_TRUE(trigger.exec("create trigger refuse before insert on MEASURE "
                             "begin select raise(abort, 'disk full'); end"));
    // Yes stays the answer for both remaining saves.
    BoxWatcher yes(QMessageBox::Yes);
    child<QAbstractButton>("tb_save")->click();
    // The old row must survive the failed insert, still holding 12110, and the status code stays
    // 8.
    EXPECT_EQ(info(), QStringLiteral("测量记录保存失败，原记录已保留"));
    EXPECT_EQ(window->statusCode(), 8);
    EXPECT_EQ(row("01201605080007").value("length").toString(), "12110");

    // With the trigger gone, the same save replaces the row. The length becomes 12111, and the
    // count shows one row with that id, not two.
    ASSERT_TRUE(trigger.exec("drop trigger refuse"));
    child<QAbstractButton>("tb_save")->click();
    EXPECT_EQ(info(), QStringLiteral("测量记录保存成功"));
    EXPECT_EQ(row("01201605080007").value("length").toString(), "12111");
    QSqlQuery count;
    ASSERT_TRUE(count.exec("select count(*) from MEASURE where id = '01201605080007'"));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 1);
}

TEST_F(NoFramMainResultTest, IncompleteJobIsRefusedWithAWarning)
{
    typeJobAndMeasure();
    // Emptying the VIN makes the job incomplete.
    type("le_VIN", "");
    BoxWatcher ok(QMessageBox::Ok);
    child<QAbstractButton>("tb_save")->click();
    // The save is refused with code 7 and a single warning, and no row is written.
    EXPECT_EQ(window->statusCode(), 7);
    ASSERT_EQ(ok.boxes().size(), 1);
    EXPECT_EQ(ok.boxes()[0].title, QStringLiteral("保存"));
    EXPECT_EQ(ok.boxes()[0].text, QStringLiteral("检测信息不全，无法保存，请检查！"));
    EXPECT_TRUE(row("01201605080007").isEmpty());
}

TEST_F(NoFramMainResultTest, BusShowsNoFenderValuesAndTrailerKeepsTheEngineLength)
{
    // A bus category gives body type 6 and hides the fender and cargo-box fields. The values
    // ScanComplete passed for them are not shown.
    typeJobAndMeasure("K11 大型普通客车");
    EXPECT_EQ(window->bodyType(), 6);
    EXPECT_EQ(text("le_LeftFender_m"), QString());
    EXPECT_EQ(text("le_CargoboxWidth_m"), QString());
    EXPECT_EQ(text("le_LeftFender"), QString());
    EXPECT_FALSE(child<QWidget>("le_LeftFender")->isVisible());
    EXPECT_FALSE(child<QWidget>("le_CargoboxHeight")->isVisible());

    // The absolute method shows the engine's travel remainder, except for trailers.
    UserSettings::setValue("V1.0/MeasureMethod", "2");
    // With method 2, the length field shows the engine's TravelRemainder instead of the 16500
    // passed in.
    window->ScanComplete(16500, 2550, 3990, 0, 0, 0, 0, "R20160508_092901");
    EXPECT_EQ(text("le_length_m"), QString::number(window->engine().TravelRemainder()));
    // The category combo is disabled once a result is shown, so it is enabled again before the
    // trailer category is typed.
    child<QComboBox>("cb_VehicleType")->setEnabled(true);
    child<QComboBox>("cb_VehicleType")->setEditText(QStringLiteral("B14 重型平板半挂车"));
    // The trailer category gives body type 4, and for it the passed length 16500 is shown
    // unchanged.
    EXPECT_EQ(window->bodyType(), 4);
    window->ScanComplete(16500, 2550, 3990, 0, 0, 0, 0, "R20160508_092901");
    EXPECT_EQ(text("le_length_m"), "16500");
}

TEST_F(NoFramMainResultTest, RecordedPassageMeasuredInTheWindowIsSavedAsShown)
{
    // expected.json names the record file and holds the reference values under measure.
    const QString folder = TestData::path("passages/heavy_truck_open_box");
    QFile expectedFile(folder + "/expected.json");
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly)) << qPrintable(expectedFile.fileName());
    const QJsonObject expected = QJsonDocument::fromJson(expectedFile.readAll()).object();
    const QJsonObject measure = expected["measure"].toObject();
    // A copy of the passage: saving appends to its front record.
    const QString recordName = expected["record"].toString();
    // Drops the last five characters, the side letter and .rec, leaving the prefix shared by the
    // 0, 1 and F records. The copies go to the working folder, so the saved line is appended to a
    // copy.
    const QString prefix = recordName.left(recordName.size() - 5);
    for (const char *side : { "0.rec", "1.rec", "F.rec" })
        ASSERT_TRUE(QFile::copy(folder + "/" + prefix + side, prefix + side)) << side;
    // Kept so the test can check that saving only appends to the front record.
    const QByteArray frontBefore = readResultFile(prefix + "F.rec");

    typeJob("H11 重型普通货车");
    EXPECT_EQ(window->engine().BodyType(), 0);
    // Ctrl+Alt+T makes tb_TestOffline available before it is clicked.
    QKeyEvent keys(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    QCoreApplication::sendEvent(window.get(), &keys);
    // The click opens a modal file dialog and returns only once the dialog closes. A timer
    // therefore polls the top-level widgets every 20 ms and answers any visible dialog with the
    // record's absolute path.
    QTimer picker;
    picker.setInterval(20);
    QObject::connect(&picker, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            if (dialog && dialog->isVisible()) {
                chooseInFileDialog(dialog, QFileInfo(recordName).absoluteFilePath());
            }
        }
    });
    picker.start();
    click("tb_TestOffline");
    picker.stop();

    // Measured values come from the recorded passage and are compared as numbers with
    // expected.json. Fenders and cargo-box length are compared by absolute value.
    EXPECT_EQ(text("le_length_m").toInt(), measure["length"].toInt());
    EXPECT_EQ(text("le_width_m").toInt(), measure["width"].toInt());
    EXPECT_EQ(text("le_height_m").toInt(), measure["height"].toInt());
    EXPECT_EQ(text("le_LeftFender_m").toInt(), std::abs(measure["leftfender"].toInt()));
    EXPECT_EQ(text("le_CargoboxLength_m").toInt(), std::abs(measure["cargoboxlength"].toInt()));
    ASSERT_FALSE(window->imageName().isEmpty());
    // Reference fender values are typed before saving, as in the first test.
    type("le_LeftFender", "800");
    type("le_RightFender", "800");

    // Built without an answer, the watcher only records boxes, and this save must show none.
    BoxWatcher boxes;
    click("tb_save");
    EXPECT_EQ(info(), QStringLiteral("测量记录保存成功"));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    const QSqlRecord r = row("01201605080007");
    ASSERT_FALSE(r.isEmpty());
    expectRowMatchesFields(r);
    // The passage's own records, although the offline test cleared the engine's prefix.
    const QString absolutePrefix = QFileInfo(prefix).absoluteFilePath();
    // The path column lists the three record files by absolute path, each ended by a semicolon.
    EXPECT_EQ(r.value("path").toString(),
        absolutePrefix + "0.rec;" + absolutePrefix + "1.rec;" + absolutePrefix + "F.rec;");

    // No camera here: only the two profile pictures, under the stamp names.
    EXPECT_EQ(r.value("CapImg1").toString(), QString());
    EXPECT_EQ(r.value("CapImg2").toString(), QString());
    // Only the profile pictures are expected, so the pattern allows _111 and _222 alone. Each
    // stored file must start with the JPEG marker bytes.
    const QRegularExpression stamp(QStringLiteral("^DataImages/\\d{8}_\\d{6}\\$_(111|222)\\.jpg$"));
    for (const char *column : { "CapImg3", "CapImg4" }) {
        const QString path = r.value(column).toString();
        EXPECT_TRUE(stamp.match(path).hasMatch()) << path.toStdString();
        EXPECT_TRUE(readResultFile(path).startsWith("\xff\xd8")) << path.toStdString(); // JPEG
    }
    // After the save, the profile pictures named after the image name are gone from GxTemp.
    const QString image = QString::fromLocal8Bit(window->imageName());
    EXPECT_FALSE(QFile::exists("GxTemp/" + image + "_1.jpg"));
    EXPECT_FALSE(QFile::exists("GxTemp/" + image + "_2.jpg"));

    const QByteArray front = readResultFile(prefix + "F.rec");
    // The old bytes stay in front, and only the part after them is decoded and checked.
    ASSERT_TRUE(front.startsWith(frontBefore));
    const QString line = QStringDecoder("GB18030").decode(front.mid(frontBefore.size()));
    EXPECT_TRUE(line.startsWith("%01201605080007\t" + text("le_length_m") + "\t"
        + text("le_width_m") + "\t" + text("le_height_m") + "\t12000\t2500\t4000\tadmin\t"))
        << line.toStdString();
    EXPECT_TRUE(line.endsWith("\t1\n"));
}
