/*
 * Drives the station window against real job sources and checks what each source receives back:
 * command files in a folder on disk, a SOAP server on the loopback recorded by SoapPeer, and an
 * SQLite file reached over ODBC. Each test stores its mode flags through UserSettings before
 * open() and startAndLearnBackground(), then works the window through clicks and direct slot
 * calls. measure() stands in for a finished passage, with length, width and height 9100, 2500 and
 * 3340, and those three numbers are what every result check looks for. Saved results are looked up
 * in the MEASURE table over the default database connection.
 */
#include "StationWindowFixture.h"

#include "../platform/SoapPeer.h"

#include "foundation/IniDocument.h"

#include <QCheckBox>
#include <QDomDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace stationtest;

namespace {

// One serial number shared by the tests: the command-file job carries it, the platform test types
// it, and the result-database row is inserted under the same literal, so the two must stay equal.
const char *const serial = "20260512001";

// The window's links to the inspection line and the platform: where the job
// comes from and where the result goes, against real peers (command files on
// disk, a SOAP server on the loopback, an ODBC database).
class NoFramMainPlatformTest : public StationWindowTest
{
protected:
    // root comes from the base SetUp, so that call has to come first; GxTemp and Datas/0 are
    // relative to the working directory, where measure() writes its pictures and record.
    void SetUp() override
    {
        StationWindowTest::SetUp();
        commandFolder = root.filePath("cmd");
        ASSERT_TRUE(QDir().mkpath(commandFolder));
        ASSERT_TRUE(QDir().mkpath("GxTemp"));
        ASSERT_TRUE(QDir().mkpath("Datas/0"));
        UserSettings::setValue("V1.0/CommandNetFilePath", commandFolder);
    }

    // Returns false if the file cannot be opened or the write is short; Truncate replaces any
    // earlier file whole, which the stale result planted in the first test relies on.
    static bool writeBytes(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

    // A command file as the line's host program writes it: GBK, CR LF.
    void writeCommandFile(const QString &serialNumber, const QString &plate)
    {
        QString text = QStringLiteral("[检测信息]\n检验流水号=%1\n是否新车=否\n车牌号码=%2\n"
                                      "底盘号码=LFV2A21K8D3012345\n车辆类型=中型普通货车\n"
                                      "车主单位=运输公司\n出厂长=8995\n出厂宽=2490\n出厂高=3350\n"
                                      "检测次数=2\n一二轴轴距=4700\n")
                           .arg(serialNumber, plate);
        // Line ends become CR LF only after the text is composed, and the bytes go through
        // IniDocument::encodeLocal, the counterpart of the decodeLocal used to read the answer.
        text.replace(u'\n', QStringLiteral("\r\n"));
        // A fatal assertion in a void helper returns only from the helper, so the calling test
        // goes on after a failed write.
        ASSERT_TRUE(writeBytes(commandFile(), IniDocument::encodeLocal(text)));
    }
    QString commandFile() const { return commandFolder + "/TestCmd.flag"; }
    QString resultFile() const { return commandFolder + "/TestResult.flag"; }

    // Some of the checked fields are combo boxes (vehicle type, check type), so a combo box of
    // that name is tried before the line edit.
    QString text(const char *name) const
    {
        if (auto *box = window->findChild<QComboBox *>(QString::fromLatin1(name)))
            return box->currentText();
        return child<QLineEdit>(name)->text();
    }

    // A finished passage with its pictures, as the engine reports it.
    void measure(const char *image)
    {
        // For the first test this gives "Datas/0/R20260512_090000$" and a record file
        // "Datas/0/R20260512_090000$F.rec".
        const QString prefix = QStringLiteral("Datas/0/%1$").arg(image);
        ASSERT_TRUE(writeBytes(prefix + "F.rec", "front\n"));
        // Four camera pictures per passage, each holding its own file name as content.
        for (const QString &name : { QStringLiteral("1.jpg"), QStringLiteral("2.jpg"),
                 QString(image) + "_1.jpg", QString(image) + "_2.jpg" })
            ASSERT_TRUE(writeBytes("GxTemp/" + name, name.toLatin1()));
        // The record prefix is set before ScanComplete, which reports 9100 × 2500 × 3340, the
        // values the result file, the platform write and the database row are checked against.
        window->engine().SetRecordPrefix(prefix);
        window->ScanComplete(9100, 2500, 3340, 0, 0, 0, 0, image);
    }

    // False both when the query fails and when no MEASURE row has that id.
    bool measureRowExists(const QString &id) const
    {
        QSqlQuery q;
        q.prepare("select id from MEASURE where id = ?");
        q.addBindValue(id);
        return q.exec() && q.next();
    }

    QString commandFolder;
};

// A box counts only when both title and text match exactly; boxes shown before the last clear()
// are included.
bool hasBox(const BoxWatcher &boxes, const QString &title, const QString &text)
{
    for (const BoxWatcher::Box &b : boxes.boxes()) {
        if (b.title == title && b.text == text)
            return true;
    }
    return false;
}

} // namespace

// Command-file mode by hand: the query fills the job from the host's file,
// starting the measurement takes the file, and the shown result is answered in
// the result file.
TEST_F(NoFramMainPlatformTest, CommandFileJobIsQueriedTakenAndAnswered)
{
    UserSettings::setValue("V1.0/CommandNetmode", "1");
    // Collects every message box shown while it lives, which hasBox then searches.
    BoxWatcher boxes(QMessageBox::Ok);
    open();
    startAndLearnBackground();

    // No file yet: the operator is told, nothing is filled.
    EXPECT_FALSE(window->QueryVehicleInfo());
    EXPECT_TRUE(hasBox(boxes, QStringLiteral("提示"),
        QStringLiteral("无法正常获取检查指令，请确定检查指令已发出！")));

    writeCommandFile(serial, QStringLiteral("京A12345"));
    // The button is expected to reach the same query as the direct call above.
    click("tb_QueryVehicleInfo");
    EXPECT_EQ(text("le_Serialnumber"), serial);
    EXPECT_EQ(text("le_plateNo"), QStringLiteral("京A12345"));
    // The file names only the type, yet the combo box is expected to show the entry with its H21
    // code in front.
    EXPECT_EQ(text("cb_VehicleType"), QStringLiteral("H21 中型普通货车"));
    EXPECT_EQ(text("le_VehicleOwner"), QStringLiteral("运输公司"));
    EXPECT_EQ(text("le_length"), "8995");
    EXPECT_EQ(text("le_AxisDis1"), "4700");
    EXPECT_EQ(child<QComboBox>("cb_CheckType")->currentIndex(), 0);
    EXPECT_TRUE(QFile::exists(commandFile())) << "the query leaves the command in place";

    click("tb_Start");
    EXPECT_FALSE(QFile::exists(commandFile())) << "starting takes the command";

    // A stale result is planted first, so the check below proves the file is rewritten, not
    // appended to.
    ASSERT_TRUE(writeBytes(resultFile(), "an old result that must not survive"));
    measure("R20260512_090000");
    QFile result(resultFile());
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    const QString answer = IniDocument::decodeLocal(result.readAll());
    // The head of the answer is built from the 9100, 2500 and 3340 that measure() reported.
    EXPECT_TRUE(answer.startsWith(QStringLiteral("[结果]\r\n长=9100\r\n宽=2500\r\n高=3340\r\n")))
        << answer.toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral("长判定=1")));
    EXPECT_FALSE(answer.contains("old result"));

    // Without a command at the start the operator is warned and measuring goes on.
    boxes.clear();
    window->NewMeasurement();
    child<QComboBox>("cb_VehicleType")->setCurrentIndex(1);
    click("tb_Start");
    EXPECT_TRUE(
        hasBox(boxes, QStringLiteral("警告"), QStringLiteral("开始测量前，无法找的到指令信息！")));
}

// Automatic checking: each command file dropped by the host starts a cycle;
// the result is answered and saved without the operator, and the next file is
// taken after that.
TEST_F(NoFramMainPlatformTest, AutomaticCheckTakesEachCommandAndSavesItsResult)
{
    UserSettings::setValue("V1.0/CommandNetmode", "1");
    UserSettings::setValue("V1.0/AutoCheck", "1");
    BoxWatcher boxes(QMessageBox::Ok);
    open();
    startAndLearnBackground();
    EXPECT_TRUE(hasBox(boxes, QStringLiteral("提示"), QStringLiteral("系统开始侦听控制指令")));

    writeCommandFile(serial, QStringLiteral("京A12345"));
    // waitFor polls until the window has taken the file; ASSERT stops the test on timeout instead
    // of checking fields of a job never read.
    ASSERT_TRUE(waitFor([&] { return !QFile::exists(commandFile()); }));
    EXPECT_EQ(text("le_Serialnumber"), serial);
    EXPECT_EQ(text("le_plateNo"), QStringLiteral("京A12345"));

    // While the vehicle is measured, a new command waits.
    writeCommandFile("20260512002", QStringLiteral("京B67890"));
    // The window gets time to see the second file; its still being there afterwards shows that a
    // waiting command is held back while a vehicle is in measurement.
    QTest::qWait(1200);
    EXPECT_TRUE(QFile::exists(commandFile()));
    EXPECT_EQ(text("le_Serialnumber"), serial);

    measure("R20260512_091000");
    EXPECT_TRUE(QFile::exists(resultFile()));
    // No save is clicked: in automatic checking the result reaches MEASURE as soon as the passage
    // is reported.
    EXPECT_TRUE(measureRowExists(serial)) << "the result is saved at once";

    // Only after that result is the waiting second command taken and its job shown.
    ASSERT_TRUE(waitFor([&] { return !QFile::exists(commandFile()); }));
    EXPECT_EQ(text("le_Serialnumber"), "20260512002");
    EXPECT_EQ(text("le_plateNo"), QStringLiteral("京B67890"));
}

// Platform network mode: no measurement without the platform's job; the job
// fills the fields the platform owns, and saving writes the result back.
TEST_F(NoFramMainPlatformTest, PlatformJobIsRequiredAndTheResultIsWrittenBack)
{
    SoapPeer peer;
    // The endpoint handed to the window through the settings is only usable once the peer listens.
    ASSERT_TRUE(peer.isListening());
    UserSettings::setValue("V1.0/ConnectNetmode", "1");
    UserSettings::setValue("V1.0/Endpoint", peer.endpoint());
    UserSettings::setValue("V1.0/Jyjgbh", "3201000001");
    BoxWatcher boxes(QMessageBox::Ok);
    open();
    startAndLearnBackground();
    click("tb_next");
    EXPECT_TRUE(text("le_Serialnumber").isEmpty()) << "the platform gives the serial number";
    EXPECT_FALSE(child<QLineEdit>("le_length")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>("le_VehicleOwner")->isEnabled());

    // The start is tried before any platform query, so the refusal box must appear.
    child<QComboBox>("cb_VehicleType")->setCurrentIndex(1);
    click("tb_Start");
    EXPECT_TRUE(hasBox(boxes, QStringLiteral("提示"),
        QStringLiteral("联网测量前必须联网检索到本车辆信息，且确保有外廓尺寸检测项目！")));

    // answerWith sets the reply to the next request; the owner arrives percent-encoded while the
    // plate is plain, so the expected owner text checks that the window decodes it.
    peer.answerWith(QString::fromUtf8(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><head><code>1</code>"
        "<message>%E6%88%90%E5%8A%9F</message></head><body><vehicle><hphm>苏E12345</hphm>"
        "<hpzl>01</hpzl><clsbdh>LFW123</clsbdh><cllx>H21 中型普通货车</cllx>"
        "<syr>%E5%BC%A0%E4%B8%89</syr><cwkc>8995</cwkc><cwkk>2490</cwkk><cwkg>3350</cwkg>"
        "<zbzl>7800</zbzl></vehicle></body></root>"));
    child<QLineEdit>("le_Serialnumber")->setText(serial);
    click("tb_QueryVehicleInfo");
    EXPECT_EQ(text("le_plateNo"), QStringLiteral("苏E12345"));
    EXPECT_EQ(text("le_VehicleOwner"), QStringLiteral("张三"));
    EXPECT_EQ(text("le_length"), "8995");
    // Exactly one request so far: the refused start sent nothing to the platform.
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0].field("jkid"), "A902973");

    // Cleared so a refusal box from the earlier start cannot satisfy the negative check below.
    boxes.clear();
    click("tb_Start");
    EXPECT_FALSE(hasBox(boxes, QStringLiteral("提示"),
        QStringLiteral("联网测量前必须联网检索到本车辆信息，且确保有外廓尺寸检测项目！")));

    child<QComboBox>("cb_CheckType")->setCurrentIndex(1);
    child<QLineEdit>("le_CheckNo")->setText("1");
    measure("R20260512_092000");
    // The reply for the write-back request that the save is expected to send.
    peer.answerWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><head>"
                                   "<code>1</code><message></message></head></root>"));
    click("tb_save");
    EXPECT_TRUE(measureRowExists(serial));
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].field("jkid"), "B001212");
    QDomDocument doc;
    // The result travels as an XML document in the xmlDoc field, parsed here to read back the
    // measured length and height.
    ASSERT_TRUE(doc.setContent(requests[1].field("xmlDoc")));
    const QDomElement written = doc.documentElement();
    EXPECT_EQ(written.elementsByTagName("length").item(0).toElement().text(), "9100");
    EXPECT_EQ(written.elementsByTagName("height").item(0).toElement().text(), "3340");
    EXPECT_FALSE(
        hasBox(boxes, QStringLiteral("上传数据"), QStringLiteral("上传数据到服务器失败！")));
}

// The line's result database, a real SQLite file reached over ODBC: the job
// comes from its row and saving writes the result into the same row.
TEST_F(NoFramMainPlatformTest, ResultDatabaseJobIsReadAndTheResultWrittenBack)
{
    if (!QSqlDatabase::isDriverAvailable("QODBC"))
        GTEST_SKIP() << "the toolkit's ODBC driver is not installed";
    const QString path = root.filePath("line.db");
    {
        // A named connection leaves the default connection, used by measureRowExists, untouched.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "line");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("create table CarOutside (jclsh varchar(30) primary key, CPHM text,"
                           " HMZL text, CLLX text, CZDW text, FDJH text, IsNewCar text, JCCS text,"
                           " CCLength text, CCWidth text, CCHeight text, CCWeight text,"
                           " HXCCLength text, HXCCWdith text, HXCCHeight text, ONETWO text,"
                           " TWOTHREE text, TJREEFOUR text, FOURFIVE text, Length text,"
                           " Width text, Height text, LengthBFB text, WidthBFB text,"
                           " HeightBFB text, LengthPD text, WidthPD text, HeightPD text,"
                           " ONETWOR text, TWOTHREER text, TJREEFOURR text, FOURFIVER text,"
                           " Weight text, Readflag int, WriteTime text)"));
        // Only the reference columns are filled and Readflag is 0, so any result columns read
        // later were written by the save.
        ASSERT_TRUE(q.exec(QStringLiteral(
            "insert into CarOutside (jclsh, CPHM, HMZL, CLLX, CZDW, FDJH, IsNewCar, JCCS,"
            " CCLength, CCWidth, CCHeight, CCWeight, ONETWO, Readflag) values ('20260512001',"
            " '苏E12345', '01', 'H21 中型普通货车', '苏州运输', 'E7788', '否', '2', '8995',"
            " '2490', '3350', '7800', '4700', 0)")));
    }
    QSqlDatabase::removeDatabase("line");
    // The window is expected to reach the SQLite file through this settings file in the working
    // directory.
    ASSERT_TRUE(writeBytes("VUD4odorOreruv.ini",
        QStringLiteral("[ResultDB]\nIP=127.0.0.1\nDBName=%1\nDriver=SQLite3\n")
            .arg(path)
            .toLocal8Bit()));

    BoxWatcher boxes(QMessageBox::Ok);
    open();
    startAndLearnBackground();
    click("tb_next");
    child<QLineEdit>("le_Serialnumber")->setText(serial);
    EXPECT_TRUE(window->QueryVehicleInfo());
    EXPECT_EQ(text("le_plateNo"), QStringLiteral("苏E12345"));
    EXPECT_EQ(text("le_VehicleOwner"), QStringLiteral("苏州运输"));
    EXPECT_EQ(text("le_height"), "3350");
    EXPECT_EQ(text("le_TotalWeight"), "7800");

    child<QComboBox>("cb_PlateNoType")->setEditText("01");
    child<QLineEdit>("le_VIN")->setText("LFW123");
    measure("R20260512_093000");
    // The measured weight is typed after the passage, so the line row must get 7750, not the
    // reference 7800.
    child<QLineEdit>("le_TotalWeight_m")->setText("7750");
    click("tb_save");
    EXPECT_TRUE(measureRowExists(serial));
    // On failure the first box's text is printed; value(0) yields an empty box when there is none.
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.boxes().value(0).text.toStdString();

    // Reopened under the same name only after the window's save, to read the row it wrote.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "line");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("select Length, Height, Readflag, Weight, LengthPD from CarOutside"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "9100");
        EXPECT_EQ(q.value(1).toString(), "3340");
        // The save marks the row by raising Readflag from the inserted 0 to 1.
        EXPECT_EQ(q.value(2).toInt(), 1);
        EXPECT_EQ(q.value(3).toString(), "7750") << "the measured weight goes to the line";
        EXPECT_FALSE(q.value(4).toString().isEmpty());
    }
    // Close, drop the last handle, then remove: removing while a handle is held leaves the
    // connection in use.
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("line");
}

// The two mode boxes start as stored (both may be on) and exclude each other
// once switched; platform network mode keeps the platform's fields locked.
TEST_F(NoFramMainPlatformTest, ModeBoxesFollowTheSettingsAndExcludeEachOther)
{
    UserSettings::setValue("V1.0/ConnectNetmode", "1");
    UserSettings::setValue("V1.0/CommandNetmode", "1");
    BoxWatcher boxes(QMessageBox::Ok);
    open();
    auto *platform = child<QCheckBox>("cb_ConnectNet");
    auto *commandFile = child<QCheckBox>("cb_CommandFileMode");
    // Both stored flags are on, and both boxes show it even though they exclude each other once
    // switched.
    EXPECT_TRUE(platform->isChecked());
    EXPECT_TRUE(commandFile->isChecked());
    // Platform mode locks reference fields such as the axle distance, while the plate stays
    // editable.
    EXPECT_FALSE(child<QLineEdit>("le_AxisDis1")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>("le_plateNo")->isEnabled());

    // Unchecking one box writes "0" to its own setting and leaves the other box as it is.
    platform->setChecked(false);
    EXPECT_EQ(UserSettings::value("V1.0/ConnectNetmode").toString(), "0");
    EXPECT_TRUE(commandFile->isChecked());
    // Checking the platform box clears the command-file box and its stored flag.
    platform->setChecked(true);
    EXPECT_EQ(UserSettings::value("V1.0/ConnectNetmode").toString(), "1");
    EXPECT_FALSE(commandFile->isChecked());
    EXPECT_EQ(UserSettings::value("V1.0/CommandNetmode").toString(), "0");

    // The same exclusion works in the other direction.
    commandFile->setChecked(true);
    EXPECT_FALSE(platform->isChecked());
    EXPECT_EQ(UserSettings::value("V1.0/ConnectNetmode").toString(), "0");
    EXPECT_EQ(UserSettings::value("V1.0/CommandNetmode").toString(), "1");

    // Out of platform network mode a new job unlocks the reference fields.
    startAndLearnBackground();
    click("tb_next");
    EXPECT_TRUE(child<QLineEdit>("le_AxisDis1")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>("le_length")->isEnabled());
}
