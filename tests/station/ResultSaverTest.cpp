/*
 * Tests ResultSaver::savedata. It takes a Job of nominal and measured fields and a Context of
 * paths, clock and question and warning callbacks. It writes one MEASURE row, copies or moves the
 * passage's pictures into a picture store and appends a summary line to the passage's front
 * record. Each test runs in its own temporary directory, with a SQLite connection whose tables
 * LocalDatabase creates, a fixed clock, and callbacks that record every question and warning;
 * answer decides what the ask callback returns. Tests then read back the row, the stored files,
 * the temporary folder and the front record to check success, refusal, replacement, failed inserts
 * and the seal.
 */
#include "StationWindowFixture.h"

#include "foundation/SoftwareIdentification.h"
#include "records/EventLog.h"
#include "records/LocalDatabase.h"
#include "records/MeasureSeal.h"
#include "records/StationVerification.h"
#include "station/ResultSaver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A named connection keeps the test's database apart from the default connection, so TearDown can
// remove it.
const QString connectionName = QStringLiteral("result_saver_test");

// A missing or unreadable file reads as empty bytes, so a content check fails instead of crashing.
QByteArray readSaved(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Succeeds only when the whole content was written; Truncate replaces earlier content, which
// makePictures relies on when it writes new tags over old pictures.
bool writeSaved(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

class ResultSaverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The inner braces end the local QSqlDatabase handle before SetUp returns, because
        // TearDown's removeDatabase expects no handle to the connection to remain.
        stationtest::ensureApplication();
        ASSERT_TRUE(root.isValid());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
            db.setDatabaseName(root.filePath(QStringLiteral("database.db")));
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            LocalDatabase::createTables(db);
        }
        QDir dir(root.path());
        ASSERT_TRUE(dir.mkpath(QStringLiteral("GxTemp")));
        ASSERT_TRUE(dir.mkpath(QStringLiteral("Datas/0")));
        // The record prefix names a passage whose front record F.rec already holds one line, so
        // later tests can check appended summary lines as a suffix.
        prefix = root.filePath(QStringLiteral("Datas/0/R20160508_092901$"));
        ASSERT_TRUE(writeSaved(prefix + "F.rec", "front record\n"));

        context.recordPrefix = prefix;
        context.imageName = QStringLiteral("R20160508_092901");
        context.imageTempDir = root.filePath(QStringLiteral("GxTemp"));
        context.dataImagesDir = root.filePath(QStringLiteral("DataImages")); // made on saving
        // A fixed clock of 2016-05-08 09:30:15 gives picture names beginning 20160508_093015$ and
        // the stored time 2016-0508 09:30.
        context.now = QDateTime(QDate(2016, 5, 8), QTime(9, 30, 15));
        // Each question is recorded as "title|text" and answered with answer, which stays true
        // unless a test changes it.
        context.ask = [this](const QString &title, const QString &text) {
            questions << title + u'|' + text;
            return answer;
        };
        context.warn = [this](const QString &title, const QString &text) {
            warnings << title + u'|' + text;
        };

        // A complete job: every field that missingFields checks is filled, so a save succeeds
        // unless a test clears one.
        job.serialNumber = QStringLiteral("01201605080007");
        job.plate = QStringLiteral("苏A12345");
        job.plateType = QStringLiteral("01");
        job.category = QStringLiteral("H31 轻型普通货车");
        job.vin = QStringLiteral("LGAX3A1234F012345");
        job.owner = QStringLiteral("运输公司");
        job.checkNo = QStringLiteral("2");
        job.checkType = 1;
        job.operatorName = QStringLiteral("张工");
        job.length = QStringLiteral("12000");
        job.width = QStringLiteral("2500");
        job.height = QStringLiteral("4000");
        job.lengthM = QStringLiteral("12110");
        job.widthM = QStringLiteral("2490");
        job.heightM = QStringLiteral("3990");
        job.leftFender = QStringLiteral("600");
        job.rightFender = QStringLiteral("610");
        job.leftFenderM = QStringLiteral("598");
        job.rightFenderM = QStringLiteral("607");
        job.cargoLength = QStringLiteral("6200");
        job.cargoWidth = QStringLiteral("2350");
        job.cargoLengthM = QStringLiteral("6185");
        job.cargoWidthM = QStringLiteral("2342");
        job.weight = QStringLiteral("4000");
        job.weightM = QStringLiteral("4110");
        job.axis = { QStringLiteral("3300"), QStringLiteral("1350"), QStringLiteral("1310"),
            QStringLiteral("") };
        job.axisM = { QStringLiteral("3302"), QStringLiteral("1349"), QStringLiteral("1312"),
            QStringLiteral("") };
    }

    void TearDown() override
    {
        QSqlDatabase::database(connectionName).close();
        QSqlDatabase::removeDatabase(connectionName);
    }

    // Returns a fresh handle to the named connection each time, so no handle outlives the test.
    QSqlDatabase db() const { return QSqlDatabase::database(connectionName); }

    // Writes the two camera pictures and the two profile pictures named after imageName; the tag
    // shows which call wrote a file, so a replaced picture can be told from a kept one.
    void makePictures(const QByteArray &tag = "a")
    {
        const QDir temp(context.imageTempDir);
        ASSERT_TRUE(writeSaved(temp.filePath("1.jpg"), "camera 1 " + tag));
        ASSERT_TRUE(writeSaved(temp.filePath("2.jpg"), "camera 2 " + tag));
        ASSERT_TRUE(writeSaved(temp.filePath(context.imageName + "_1.jpg"), "profile 1 " + tag));
        ASSERT_TRUE(writeSaved(temp.filePath(context.imageName + "_2.jpg"), "profile 2 " + tag));
    }

    // Gives the store path of a picture stamped with the fixture's starting clock, for example
    // stored("_1.jpg") ends in DataImages/20160508_093015$_1.jpg; it ignores later changes to
    // context.now.
    QString stored(const char *suffix) const
    {
        return QDir(context.dataImagesDir).filePath(QStringLiteral("20160508_093015$") + suffix);
    }

    // The stored row of a serial number, column by column (empty when missing).
    QSqlRecord row(const QString &id) const
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("select * from MEASURE where id = ?"));
        q.addBindValue(id);
        if (!q.exec() || !q.next())
            return {};
        return q.record();
    }

    int rowCount() const
    {
        QSqlQuery q(db());
        // Gives -1 when the count query fails, for example after the table is dropped.
        return q.exec(QStringLiteral("select count(*) from MEASURE")) && q.next()
            ? q.value(0).toInt()
            : -1;
    }

    QString frontRecord() const
    {
        // Decodes the front record as GB18030, so the Chinese texts in the summary line compare as
        // QString.
        return QStringDecoder("GB18030").decode(readSaved(prefix + "F.rec"));
    }

    // Each call uses the current job and context, so tests change fields between calls to make a
    // new attempt.
    ResultSaver::Outcome save() { return ResultSaver::savedata(job, context, db()); }

    QTemporaryDir root;
    QString prefix;
    ResultSaver::Job job;
    ResultSaver::Context context;
    bool answer = true;
    QStringList questions, warnings;
};

} // namespace

TEST_F(ResultSaverTest, StoresTheRowColumnByColumnWithPicturesAndSummaryLine)
{
    makePictures();
    // Weight measuring on and axle distances off decide which columns end up NULL below.
    job.measureWeight = true;
    job.axleDistance = false;

    const ResultSaver::Outcome out = save();

    EXPECT_TRUE(out.saved);
    EXPECT_FALSE(out.stopped);
    // Status 9 comes with every successful save in these tests, as opposed to 7 for an incomplete
    // job and 8 for a repeated serial number.
    EXPECT_EQ(out.statusCode, 9);
    EXPECT_EQ(out.infoText, QStringLiteral("测量记录保存成功"));
    EXPECT_TRUE(out.storedRecord);
    EXPECT_EQ(out.storedTime, QStringLiteral("2016年05月08日09:30"));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(warnings.isEmpty());

    // Pictures under their stamp names; the profile pictures leave the temporary folder.
    const QString picture1 = stored("_1.jpg"), picture2 = stored("_2.jpg"),
                  picture3 = stored("_111.jpg"), picture4 = stored("_222.jpg");
    EXPECT_TRUE(picture1.endsWith(QStringLiteral("DataImages/20160508_093015$_1.jpg")));
    EXPECT_EQ(readSaved(picture1), "camera 1 a");
    EXPECT_EQ(readSaved(picture2), "camera 2 a");
    EXPECT_EQ(readSaved(picture3), "profile 1 a");
    EXPECT_EQ(readSaved(picture4), "profile 2 a");
    const QDir temp(context.imageTempDir);
    // The camera pictures are copied and stay in GxTemp, while the profile pictures are moved out
    // of it.
    EXPECT_TRUE(temp.exists("1.jpg"));
    EXPECT_TRUE(temp.exists("2.jpg"));
    EXPECT_FALSE(temp.exists(context.imageName + "_1.jpg"));
    EXPECT_FALSE(temp.exists(context.imageName + "_2.jpg"));
    // picturePaths lists camera 1, camera 2, profile 1 and profile 2, the same order as CapImg1 to
    // CapImg4, which rowPictures reads later.
    EXPECT_EQ(out.picturePaths, (std::array { picture1, picture2, picture3, picture4 }));

    const QSqlRecord r = row(job.serialNumber);
    // The row is compared position by position with LocalDatabase::measureColumns, so any change
    // in column order or count shows here.
    ASSERT_EQ(r.count(), 41);
    const QStringList &columns = LocalDatabase::measureColumns();
    const QVariant null;
    // The path entry lists the 0, 1 and F record files made from the prefix, each ending in ';'.
    // The eight NULLs match the axle distance columns, which stay empty because axleDistance is
    // false. The last value is the inspection count from checkNo.
    const QVariantList expected = {
        "01201605080007",
        "苏A12345",
        "H31 轻型普通货车",
        "12110",
        "2490",
        "3990",
        "LGAX3A1234F012345",
        "2016-0508 09:30",
        "张工",
        "运输公司",
        "01",
        prefix + "0.rec;" + prefix + "1.rec;" + prefix + "F.rec;",
        "否",
        "12000",
        "2500",
        "4000",
        picture1,
        picture2,
        "600",
        "610",
        "598",
        "607",
        "6200",
        "2350",
        "6185",
        "2342",
        picture3,
        picture4,
        "1",
        "01",
        "4000",
        "4110",
        null,
        null,
        null,
        null,
        null,
        null,
        null,
        null,
        "2",
    };
    ASSERT_EQ(expected.size(), 41);
    for (int i = 0; i < 41; ++i) {
        EXPECT_EQ(r.fieldName(i), columns.at(i));
        if (expected.at(i).isNull()) {
            EXPECT_TRUE(r.value(i).isNull()) << columns.at(i).toStdString();
        } else {
            EXPECT_EQ(r.value(i).toString(), expected.at(i).toString())
                << columns.at(i).toStdString();
        }
    }
    // Numeric texts are stored as numbers.
    EXPECT_EQ(r.value(QStringLiteral("length")).typeId(), QMetaType::Double);

    // The summary line holds '%' and the serial number, then the measured and the nominal length,
    // width and height, the operator, the station name and line code from SETTING, the save time
    // and the inspection kind, all separated by tabs.
    EXPECT_EQ(frontRecord(),
        QStringLiteral("front record\n%01201605080007\t12110\t2490\t3990\t12000\t2500\t4000\t"
                       "张工\tXX检测站\t01\t2016-0508 09:30\t1\n"));
}

TEST_F(ResultSaverTest, WeightsAndAxleDistancesAreNullOnlyWhileTheirMeasuringIsOff)
{
    const struct {
        bool weight, axle;
    } cases[] = { { false, false }, { false, true }, { true, true } };
    int n = 0;
    for (const auto &c : cases) {
        job.serialNumber = QStringLiteral("NULLS%1").arg(++n);
        job.measureWeight = c.weight;
        job.axleDistance = c.axle;
        job.checkType = 0;
        job.rightFender.clear(); // an empty field is an empty text, not NULL
        ASSERT_TRUE(save().saved);
        const QSqlRecord r = row(job.serialNumber);
        ASSERT_FALSE(r.isEmpty());
        // The weight columns are NULL exactly when weight measuring is off.
        EXPECT_EQ(r.value("zbzl_man").isNull(), !c.weight);
        EXPECT_EQ(r.value("zbzl").isNull(), !c.weight);
        if (c.weight) {
            EXPECT_EQ(r.value("zbzl").toString(), QStringLiteral("4110"));
        }
        for (const char *column : { "AxisDis1_man", "AxisDis1", "AxisDis2_man", "AxisDis2",
                 "AxisDis3_man", "AxisDis3", "AxisDis4_man", "AxisDis4" })
            EXPECT_EQ(r.value(column).isNull(), !c.axle) << column;
        if (c.axle) {
            EXPECT_EQ(r.value("AxisDis1_man").toString(), QStringLiteral("3300"));
            EXPECT_EQ(r.value("AxisDis3").toString(), QStringLiteral("1312"));
            EXPECT_EQ(r.value("AxisDis4").toString(), QString());
        }
        EXPECT_FALSE(r.value("Rightfenderheight").isNull());
        EXPECT_EQ(r.value("Rightfenderheight").toString(), QString());
        EXPECT_EQ(r.value("IsNewVehicle").toString(), QStringLiteral("0"));
        // No pictures were taken: empty paths, the row is written all the same.
        for (const char *column : { "CapImg1", "CapImg2", "CapImg3", "CapImg4" }) {
            EXPECT_FALSE(r.value(column).isNull()) << column;
            EXPECT_EQ(r.value(column).toString(), QString()) << column;
        }
    }
    // Each of the three saves appended a line to the same front record; the last one ends with
    // checkType 0.
    EXPECT_TRUE(frontRecord().endsWith(QStringLiteral("\t2016-0508 09:30\t0\n")));
}

TEST_F(ResultSaverTest, IncompleteJobIsRefusedAndNothingIsWritten)
{
    makePictures();
    const int before = rowCount();
    // Pointers to members let one loop clear each required field in a fresh copy of the job, so
    // the fixture's job stays complete.
    QString ResultSaver::Job::*const fields[]
        = { &ResultSaver::Job::length, &ResultSaver::Job::width, &ResultSaver::Job::height,
              &ResultSaver::Job::lengthM, &ResultSaver::Job::widthM, &ResultSaver::Job::heightM,
              &ResultSaver::Job::plate, &ResultSaver::Job::owner, &ResultSaver::Job::category,
              &ResultSaver::Job::vin, &ResultSaver::Job::serialNumber };
    for (auto field : fields) {
        // Both modes stop with status 7 before any file or row is written; only the local mode
        // shows a warning.
        for (bool remote : { false, true }) {
            ResultSaver::Job incomplete = job;
            (incomplete.*field).clear();
            context.remoteControl = remote;
            warnings.clear();
            const auto out = ResultSaver::savedata(incomplete, context, db());
            EXPECT_TRUE(out.stopped);
            EXPECT_FALSE(out.saved);
            EXPECT_EQ(out.statusCode, 7);
            EXPECT_FALSE(out.storedRecord);
            if (remote) {
                EXPECT_TRUE(warnings.isEmpty());
            } else {
                EXPECT_EQ(warnings,
                    QStringList { QStringLiteral("保存|检测信息不全，无法保存，请检查！") });
            }
        }
    }
    // After all 22 refused attempts (11 fields, two modes), nothing has changed: no new row, no
    // summary line, no picture store, and the profile pictures are still in GxTemp.
    EXPECT_EQ(rowCount(), before);
    EXPECT_EQ(readSaved(prefix + "F.rec"), "front record\n");
    EXPECT_FALSE(QDir(context.dataImagesDir).exists());
    EXPECT_TRUE(QFile::exists(QDir(context.imageTempDir).filePath(context.imageName + "_1.jpg")));
    // A serial number of blanks is none.
    job.serialNumber = QStringLiteral("  ");
    // missingFields names the widget of each missing field; a serial number made only of blanks
    // counts as missing.
    EXPECT_EQ(ResultSaver::missingFields(job), QStringList { QStringLiteral("le_Serialnumber") });
    EXPECT_TRUE(save().stopped);
    job.serialNumber = QStringLiteral("01201605080009");
    // The plate type and the inspection count may be empty.
    job.plateType.clear();
    job.checkNo.clear();
    // A new serial number avoids the repeated-number question, and the save succeeds with the two
    // optional fields empty.
    EXPECT_TRUE(save().saved);
}

TEST_F(ResultSaverTest, RepeatedSerialNumberIsReplacedOnlyWhenConfirmed)
{
    makePictures("first");
    ASSERT_TRUE(save().saved);
    const int rows = rowCount();

    // No: nothing changes.
    answer = false;
    // A changed measured length shows which save's values the row holds.
    job.lengthM = QStringLiteral("12111");
    makePictures("second");
    auto out = save();
    EXPECT_TRUE(out.stopped);
    EXPECT_FALSE(out.saved);
    EXPECT_EQ(out.statusCode, 8);
    EXPECT_EQ(out.infoText, QStringLiteral("流水号已经存在，测量记录未保存"));
    EXPECT_EQ(questions, QStringList { QStringLiteral("请确认|流水号已经存在，是否移除该记录？") });
    EXPECT_EQ(row(job.serialNumber).value("length").toString(), QStringLiteral("12110"));
    // A refused replacement leaves the pictures stored by the first save in place.
    EXPECT_EQ(readSaved(stored("_1.jpg")), "camera 1 first");

    // Yes: exactly one row with the new values; pictures of the same second replaced.
    answer = true;
    // The clock has not moved, so the new pictures get the same stamp names and overwrite the
    // first ones.
    out = save();
    EXPECT_TRUE(out.saved);
    EXPECT_EQ(out.statusCode, 9);
    // The row count is unchanged: the row is replaced, not added.
    EXPECT_EQ(rowCount(), rows);
    EXPECT_EQ(row(job.serialNumber).value("length").toString(), QStringLiteral("12111"));
    EXPECT_EQ(readSaved(stored("_1.jpg")), "camera 1 second");
    EXPECT_EQ(readSaved(stored("_222.jpg")), "profile 2 second");

    // Remote control: replaced without a question.
    questions.clear();
    context.remoteControl = true;
    job.lengthM = QStringLiteral("12112");
    out = save();
    EXPECT_TRUE(out.saved);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(rowCount(), rows);
    EXPECT_EQ(row(job.serialNumber).value("length").toString(), QStringLiteral("12112"));
}

TEST_F(ResultSaverTest, FailedInsertKeepsTheEarlierRowAndSaysSo)
{
    ASSERT_TRUE(save().saved);
    const int rows = rowCount();
    // The trigger aborts any insert whose plate is FAIL, so the insert fails for the existing
    // serial number and for a new one alike.
    QSqlQuery trigger(db());
    ASSERT_TRUE(trigger.exec(
        QStringLiteral("create trigger refuse before insert on MEASURE when new.carnumber = 'FAIL' "
                       "begin select raise(abort, 'refused'); end")))
        << trigger.lastError().text().toStdString();

    job.plate = QStringLiteral("FAIL");
    job.lengthM = QStringLiteral("99999");
    for (bool remote : { false, true }) {
        context.remoteControl = remote;
        const auto out = save();
        // The old row survives a failed replacement in both modes, so removing the old row is not
        // kept when the insert fails.
        EXPECT_FALSE(out.saved);
        EXPECT_FALSE(out.stopped);
        EXPECT_EQ(out.statusCode, 8); // found the serial number, never "saved"
        EXPECT_EQ(out.infoText, QStringLiteral("测量记录保存失败，原记录已保留"));
        EXPECT_EQ(rowCount(), rows);
        const QSqlRecord r = row(job.serialNumber);
        EXPECT_EQ(r.value("carnumber").toString(), QStringLiteral("苏A12345"));
        EXPECT_EQ(r.value("length").toString(), QStringLiteral("12110"));
    }

    // A new serial number that cannot be stored leaves no row behind.
    job.serialNumber = QStringLiteral("NEW0001");
    const auto out = save();
    EXPECT_FALSE(out.saved);
    // For a serial number not yet stored, the failure reports status 0 and the shorter message.
    EXPECT_EQ(out.statusCode, 0);
    EXPECT_EQ(out.infoText, QStringLiteral("测量记录保存失败"));
    EXPECT_TRUE(row(job.serialNumber).isEmpty());

    // The connection is usable afterwards (no transaction left open).
    job.plate = QStringLiteral("苏A54321");
    EXPECT_TRUE(save().saved);
    EXPECT_EQ(row(job.serialNumber).value("carnumber").toString(), QStringLiteral("苏A54321"));
}

TEST_F(ResultSaverTest, StationIdentityComesFromSettingAndDatabaseErrorsDoNotCrash)
{
    QSqlQuery q(db());
    // The SETTING row with id '2014' supplies the station name and line code used in the row and
    // in the summary line.
    ASSERT_TRUE(q.exec(QStringLiteral(
        "update SETTING set dept = '测试检测站', linecode = '07' where id = '2014'")));
    ASSERT_TRUE(save().saved);
    EXPECT_EQ(row(job.serialNumber).value("linecode").toString(), QStringLiteral("07"));
    EXPECT_TRUE(frontRecord().contains(QStringLiteral("\t测试检测站\t07\t")));

    // Without the tables the lookup and the insert fail; the summary line is
    // still appended and nothing crashes.
    ASSERT_TRUE(q.exec(QStringLiteral("drop table MEASURE")));
    ASSERT_TRUE(q.exec(QStringLiteral("drop table SETTING")));
    job.serialNumber = QStringLiteral("LOST");
    const auto out = save();
    EXPECT_FALSE(out.saved);
    EXPECT_FALSE(out.stopped);
    EXPECT_EQ(out.infoText, QStringLiteral("测量记录保存失败"));
    // With SETTING gone, the station name and line code are empty, leaving adjacent tabs before
    // the time.
    EXPECT_TRUE(frontRecord().endsWith(QStringLiteral(
        "%LOST\t12110\t2490\t3990\t12000\t2500\t4000\t张工\t\t\t2016-0508 09:30\t1\n")));
}

TEST_F(ResultSaverTest, ResultWithoutARecordedPassageMakesNoFrontRecord)
{
    // An empty record prefix would give bare names such as F.rec; running from root lets the test
    // see whether such a file is created in the current directory.
    context.recordPrefix.clear();
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root.path()));
    const auto out = save();
    const bool strayFrontRecord = QFile::exists(QStringLiteral("F.rec"));
    QDir::setCurrent(previous);
    EXPECT_TRUE(out.saved);
    // The path column still lists the three record names, now without a prefix.
    EXPECT_EQ(row(job.serialNumber).value("path").toString(), QStringLiteral("0.rec;1.rec;F.rec;"));
    EXPECT_FALSE(strayFrontRecord);
    EXPECT_EQ(readSaved(prefix + "F.rec"), "front record\n");
}

namespace resultsavertest {

// The files in the picture store.
QStringList storedFiles(const QString &store)
{
    // Lists files only, sorted by name, so the result can be compared with a sorted list.
    return QDir(store).entryList(QDir::Files, QDir::Name);
}

QStringList fileNames(const std::array<QString, 4> &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

// Reads the picture columns in the same order as Outcome::picturePaths.
std::array<QString, 4> rowPictures(const QSqlRecord &r)
{
    return { r.value("CapImg1").toString(), r.value("CapImg2").toString(),
        r.value("CapImg3").toString(), r.value("CapImg4").toString() };
}

} // namespace resultsavertest

using resultsavertest::fileNames;
using resultsavertest::rowPictures;
using resultsavertest::storedFiles;

TEST_F(ResultSaverTest, SavingThePassageAgainKeepsItsPicturesAndLeavesNoOrphans)
{
    // The first save stamps all four pictures 09:30:15.
    makePictures("first");
    const auto first = save();
    ASSERT_TRUE(first.saved);
    EXPECT_EQ(fileNames(first.picturePaths),
        (QStringList { "20160508_093015$_1.jpg", "20160508_093015$_2.jpg",
            "20160508_093015$_111.jpg", "20160508_093015$_222.jpg" }));
    // The profile pictures moved into the store; the camera pictures stay.
    EXPECT_FALSE(QFile::exists(QDir(context.imageTempDir).filePath(context.imageName + "_1.jpg")));
    EXPECT_TRUE(QFile::exists(QDir(context.imageTempDir).filePath("1.jpg")));

    // The same passage saved again a minute later, answering Yes.
    context.now = context.now.addSecs(60);
    job.lengthM = QStringLiteral("12111");
    const auto again = save();
    ASSERT_TRUE(again.saved);
    EXPECT_EQ(again.infoText, QStringLiteral("测量记录保存成功"));
    const std::array<QString, 4> pictures = rowPictures(row(job.serialNumber));
    EXPECT_EQ(pictures, again.picturePaths);
    EXPECT_EQ(fileNames(pictures),
        (QStringList { "20160508_093115$_1.jpg", "20160508_093115$_2.jpg",
            "20160508_093015$_111.jpg", "20160508_093015$_222.jpg" }));
    for (const QString &path : pictures)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_EQ(readSaved(pictures[2]), "profile 1 first");
    // Nothing in the store that no row refers to.
    QStringList expected = fileNames(pictures);
    expected.sort();
    EXPECT_EQ(storedFiles(context.dataImagesDir), expected);

    // Another passage under the same serial number: its own pictures, the
    // earlier ones removed.
    prefix = root.filePath(QStringLiteral("Datas/0/R20160508_094000$"));
    context.recordPrefix = prefix;
    context.imageName = QStringLiteral("R20160508_094000");
    context.now = context.now.addSecs(600);
    makePictures("other");
    const auto other = save();
    ASSERT_TRUE(other.saved);
    EXPECT_EQ(fileNames(rowPictures(row(job.serialNumber))),
        (QStringList { "20160508_094115$_1.jpg", "20160508_094115$_2.jpg",
            "20160508_094115$_111.jpg", "20160508_094115$_222.jpg" }));
    expected = fileNames(other.picturePaths);
    expected.sort();
    // The earlier passage's profile pictures are removed as well, since no row refers to them any
    // more.
    EXPECT_EQ(storedFiles(context.dataImagesDir), expected);
    EXPECT_EQ(readSaved(other.picturePaths[3]), "profile 2 other");
}

TEST_F(ResultSaverTest, PicturesOutsideTheStoreAreNeverRemoved)
{
    // A row written elsewhere names a file outside the picture store.
    QTemporaryDir elsewhere;
    // The file shares its name with a stored picture but lies outside the picture store.
    const QString foreign = QDir(elsewhere.path()).filePath("20160508_093015$_1.jpg");
    ASSERT_TRUE(writeSaved(foreign, "keep me"));
    makePictures("first");
    ASSERT_TRUE(save().saved);
    QSqlQuery q(db());
    q.prepare(QStringLiteral("update MEASURE set CapImg1 = ? where id = ?"));
    q.addBindValue(foreign);
    q.addBindValue(job.serialNumber);
    ASSERT_TRUE(q.exec());

    context.now = context.now.addSecs(60);
    ASSERT_TRUE(save().saved);
    // The replacement removes old pictures only inside the store, so this file survives.
    EXPECT_EQ(readSaved(foreign), "keep me");
}

TEST_F(ResultSaverTest, FailedSaveKeepsTheTemporaryPicturesForAnotherTry)
{
    QSqlQuery trigger(db());
    ASSERT_TRUE(trigger.exec(
        QStringLiteral("create trigger refuse before insert on MEASURE when new.carnumber = 'FAIL' "
                       "begin select raise(abort, 'refused'); end")));
    makePictures("first");
    job.plate = QStringLiteral("FAIL");
    const auto failed = save();
    EXPECT_FALSE(failed.saved);
    EXPECT_FALSE(failed.storedRecord);
    // A failed save leaves the store empty and the profile pictures still in GxTemp, so the next
    // attempt can move them.
    EXPECT_TRUE(storedFiles(context.dataImagesDir).isEmpty());
    EXPECT_TRUE(QFile::exists(QDir(context.imageTempDir).filePath(context.imageName + "_2.jpg")));

    job.plate = QStringLiteral("苏A12345");
    const auto saved = save();
    ASSERT_TRUE(saved.saved);
    for (const QString &path : rowPictures(row(job.serialNumber)))
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    // The retry stores all four pictures, with no leftovers from the failed attempt.
    EXPECT_EQ(storedFiles(context.dataImagesDir).size(), 4);
}

// The stored measurement is sealed with its front record's summary line, its
// record files and pictures; saving it again seals it anew, and an altered
// file or row shows.
TEST_F(ResultSaverTest, SavedMeasurementIsSealedWithItsFilesAndPictures)
{
    // Creates the event log table in the test database before the first save.
    ASSERT_TRUE(EventLog::ensureTable(db()));
    makePictures();
    const ResultSaver::Outcome out = save();
    ASSERT_TRUE(out.saved);
    const auto seal = MeasureSeal::find(db(), job.serialNumber);
    ASSERT_TRUE(seal.has_value());
    // The outcome reports the short form of the digest of the seal just stored.
    EXPECT_EQ(out.sealDigest, seal->shortDigest());
    EXPECT_EQ(seal->software, SoftwareIdentification::current().fullText());
    EXPECT_EQ(seal->files.size(), 7); // three record files, four pictures
    StationVerification v = StationVerification::run(db());
    EXPECT_TRUE(v.holds()) << v.problems.join('\n').toStdString();

    makePictures("b");
    ASSERT_TRUE(save().saved); // the same serial number, replaced when confirmed
    v = StationVerification::run(db());
    EXPECT_TRUE(v.holds()) << v.problems.join('\n').toStdString();
    // Replacing under the same serial number keeps a single sealed record.
    EXPECT_EQ(v.records, 1);
    // The passage saved under a second serial number: its front record gets
    // another summary line, which leaves the first seal intact.
    const QString first = job.serialNumber;
    job.serialNumber = QStringLiteral("01201605080008");
    context.now = context.now.addSecs(60); // its pictures get names of their own
    makePictures("c");
    ASSERT_TRUE(save().saved);
    v = StationVerification::run(db());
    EXPECT_TRUE(v.holds()) << v.problems.join('\n').toStdString();
    EXPECT_EQ(v.records, 2);
    QSqlQuery second(db());
    ASSERT_TRUE(second.exec("delete from MEASURE where id = '01201605080008'"));

    ASSERT_TRUE(writeSaved(prefix + "F.rec", "front record altered\n"));
    QSqlQuery alter(db());
    ASSERT_TRUE(alter.exec("update MEASURE set height = 3900"));
    v = StationVerification::run(db());
    // Deleting the second row while its seal remains, changing the front record and altering the
    // remaining row's height give three problems, reported in this order: the deleted record, the
    // changed row of the first serial number, and the changed file.
    ASSERT_EQ(v.problems.size(), 3) << v.problems.join('\n').toStdString();
    EXPECT_TRUE(v.problems[0].contains("01201605080008：已封存的记录被删除"));
    EXPECT_TRUE(v.problems[1].contains(first + "：数据库中的记录被改动"));
    EXPECT_TRUE(v.problems[2].contains("文件被改动"));
    EXPECT_TRUE(v.problems[2].contains("F.rec"));
}
