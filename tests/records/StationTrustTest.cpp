// The metrological trust of a station: the event log of the legally relevant
// parameters (a chain an outside edit breaks), the event counters, the seals
// of stored measurements and `gantrix-cli verify`, which must find each
// alteration an outside tool makes and nothing on an intact station.
#include "ReportFixture.h"

#include "foundation/LegalParameters.h"
#include "foundation/SoftwareIdentification.h"
#include "foundation/StationSettings.h"
#include "records/EventCounters.h"
#include "records/EventLog.h"
#include "records/MeasureReport.h"
#include "records/MeasureSeal.h"
#include "records/StationVerification.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gmock/gmock.h>

using recordstest::ReportTest;
using ::testing::HasSubstr;

namespace {

// One fixed time for every entry, so the CSV test can expect its exact text.
const QDateTime logTime(QDate(2026, 12, 1), QTime(8, 30));

// Returns empty when the file is missing, which lets the pristine copies be taken without
// asserting.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A statement of an outside tool, such as the sqlite3 shell.
void outsideSql(const QString &sql)
{
    // Runs on the default connection the fixture opened and bypasses EventLog, so the change
    // carries no chain hash.
    QSqlQuery query;
    ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
}

struct ToolRun {
    int status = -1;
    QStringList lines;
};

// Runs the command-line tool from the build tree. It keeps only the non-empty lines of standard
// output, and the tests count those lines.
ToolRun cli(const QStringList &arguments)
{
    QProcess process;
    process.setProgram(QStringLiteral(GANTRIX_BINARY_DIR "/tools/gantrix-cli"));
    process.setArguments(arguments);
    process.start();
    // The long wait covers a verify or report run over the whole station.
    EXPECT_TRUE(process.waitForFinished(120000));
    ToolRun run;
    run.status = process.exitCode();
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

class StationTrust : public ReportTest
{
protected:
    QSqlDatabase db() { return QSqlDatabase::database(); }

    // Appends two calibration parameters and one configuration parameter, which the counter checks
    // expect as 2 and 1.
    void logThree()
    {
        ASSERT_TRUE(
            EventLog::append(db(), "admin", "Calibration/HeightLeft", "3200", "3210", logTime));
        ASSERT_TRUE(EventLog::append(db(), "admin", "TCP/Port", "9008", "9010", logTime));
        ASSERT_TRUE(
            EventLog::append(db(), "admin", "Calibration/LeftStart", "265", "270", logTime));
    }

    // A stored measurement with its three record files and a picture.
    void storeMeasurement()
    {
        ASSERT_TRUE(QDir().mkpath("Datas"));
        ASSERT_TRUE(QDir().mkpath("DataImages"));
        // Sides 0, 1 and F give three record files, which the row's path lists joined by
        // semicolons.
        for (const char *side : { "0", "1", "F" })
            ASSERT_TRUE(writeBytes(QStringLiteral("Datas/R20261201_083000$%1.rec").arg(side),
                QByteArray("record ") + side + "\n"));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(30, 120, 60));
        ASSERT_TRUE(picture.save("DataImages/SN2026120100001_1.jpg"));
        insertMeasure({ { "id", "SN2026120100001" }, { "carnumber", "苏E55555" },
            { "carstyle", "H21 中型普通货车" }, { "length", 9110 }, { "width", 2380 },
            { "height", 3255 }, { "vehicleId", "LGAX3A1234F012345" }, { "time", "2026-1201 08:30" },
            { "department", "运输公司" }, { "length_man", 9000 }, { "width_man", 2500 },
            { "height_man", 3300 },
            { "path",
                "Datas/R20261201_083000$0.rec;Datas/R20261201_083000$1.rec;"
                "Datas/R20261201_083000$F.rec;" },
            { "CapImg1", "DataImages/SN2026120100001_1.jpg" }, { "IsNewVehicle", false },
            { "CheckNo", 2 } });
        // The seal is made with the counters as they stand now, which is why the report still
        // shows these values after later log entries.
        const EventCounters counters = EventCounters::of(db());
        ASSERT_TRUE(
            MeasureSeal::seal(db(), "SN2026120100001", SoftwareIdentification::current().fullText(),
                counters.calibration, counters.configuration));
    }
};

} // namespace

TEST_F(StationTrust, ChangesAreChainedAndCountedByKind)
{
    logThree();
    const QList<EventLog::Entry> entries = EventLog::entries(db());
    ASSERT_EQ(entries.size(), 3);
    // The chain starts from the fixed firstPreviousHash. Each entry's hash must equal hashOf its
    // content and the previous hash, and sequences run 1, 2, 3.
    QString previous = EventLog::firstPreviousHash();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].sequence, i + 1);
        EXPECT_EQ(entries[i].hash, EventLog::hashOf(entries[i], previous));
        previous = entries[i].hash;
    }
    EXPECT_EQ(entries[1].user, "admin");
    EXPECT_EQ(entries[1].oldValue, "9008");
    EXPECT_EQ(entries[1].newValue, "9010");
    EXPECT_TRUE(EventLog::verify(db()).isEmpty())
        << EventLog::verify(db()).join('\n').toStdString();
    // HeightLeft and LeftStart count as calibration changes, and Port counts as a configuration
    // change.
    EXPECT_EQ(EventCounters::of(db()), (EventCounters { 2, 1 }));
    EXPECT_EQ(EventCounters::of(db()).text(), "标定计数 2 配置计数 1");
    // No change, no entry.
    ASSERT_TRUE(EventLog::append(db(), "admin", "TCP/Port", "9010", "9010", logTime));
    EXPECT_EQ(EventLog::entries(db()).size(), 3);
}

TEST_F(StationTrust, AnEditedInsertedOrDeletedEntryBreaksTheChain)
{
    // Each case expects verify to name the altered entry, a gap in the sequence, or a loss at the
    // end of the log.
    const struct Case {
        const char *what;
        const char *sql;
        const char *found;
    } cases[] = {
        { "edited value", "update EVENTLOG set newvalue = '3300' where seq = 1", "第 1 条" },
        { "edited user", "update EVENTLOG set user = 'test' where seq = 2", "第 2 条" },
        { "deleted middle", "delete from EVENTLOG where seq = 2", "缺少第 2 至 2 条" },
        { "deleted last", "delete from EVENTLOG where seq = 3", "末尾的第 3 至 3 条被删除" },
        { "deleted all", "delete from EVENTLOG", "末尾的第 1 至 3 条被删除" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty log for each case.
        outsideSql("delete from EVENTLOG");
        // The head file is removed with the rows, so the refilled log is not checked against the
        // previous case's head.
        QFile::remove(EventLog::headPath(db()));
        logThree();
        ASSERT_TRUE(EventLog::verify(db()).isEmpty());
        outsideSql(QString::fromLatin1(c.sql));
        const QStringList problems = EventLog::verify(db());
        ASSERT_FALSE(problems.isEmpty());
        EXPECT_THAT(problems.join('\n').toStdString(), HasSubstr(c.found));
    }
}

TEST_F(StationTrust, EntriesAppendedAfterADeletedLastEntryKeepTheGap)
{
    logThree();
    outsideSql("delete from EVENTLOG where seq = 3");
    ASSERT_TRUE(EventLog::append(db(), "admin", "TCP/IPLeft", "a", "b", logTime));
    // The new entry takes sequence 4, so the deleted third entry stays visible as a gap instead of
    // its number being reused.
    EXPECT_EQ(EventLog::entries(db()).last().sequence, 4);
    EXPECT_THAT(EventLog::verify(db()).join('\n').toStdString(), HasSubstr("缺少第 3 至 3 条"));
}

TEST_F(StationTrust, StartUpRecordsTheBaselineThenEveryOutsideChange)
{
    const QString station = "VUD4odorOreruv.ini";
    ASSERT_TRUE(StationSettings::setValue("Calibration/HeightLeft", "3150", station));
    ASSERT_TRUE(StationSettings::setValue("Calibration/NewOffset", "7", station));
    ASSERT_TRUE(StationSettings::setValue("TCP/IPLeft", "10.0.0.3", station));
    ASSERT_TRUE(StationSettings::setValue("LED/LEDPort", "3", station)); // not legally relevant

    // The first start records the values as found: no change, no count.
    EXPECT_EQ(EventLog::reconcile(db(), LegalParameters::storedValues(station), logTime), 3);
    for (const EventLog::Entry &e : EventLog::entries(db())) {
        EXPECT_EQ(e.user, EventLog::BaselineUser);
        EXPECT_TRUE(e.oldValue.isEmpty())
            << e.parameter.toStdString() << " " << e.oldValue.toStdString();
    }
    EXPECT_EQ(EventCounters::of(db()), (EventCounters { 0, 0 }));
    // Reconciling again with unchanged values adds nothing.
    EXPECT_EQ(EventLog::reconcile(db(), LegalParameters::storedValues(station), logTime), 0);

    // Edited while the program was stopped.
    ASSERT_TRUE(StationSettings::setValue("Calibration/HeightLeft", "3400", station));
    ASSERT_TRUE(StationSettings::setValue("TCP/Port", "9010", station));
    ASSERT_TRUE(StationSettings::setValue("LED/LEDPort", "4", station));
    // Two relevant changes are found. HeightLeft was known, so its old value is 3150. Port had no
    // entry, so its old value is empty. The LED change is ignored.
    EXPECT_EQ(EventLog::reconcile(db(), LegalParameters::storedValues(station), logTime), 2);
    const QList<EventLog::Entry> entries = EventLog::entries(db());
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[3].user, EventLog::OutsideUser);
    EXPECT_EQ(entries[3].parameter, "Calibration/HeightLeft");
    EXPECT_EQ(entries[3].oldValue, "3150");
    EXPECT_EQ(entries[3].newValue, "3400");
    EXPECT_EQ(entries[4].parameter, "TCP/Port");
    EXPECT_EQ(entries[4].oldValue, "");
    EXPECT_EQ(entries[4].newValue, "9010");
    // Baseline entries are not counted; the one calibration change and the one configuration
    // change are.
    EXPECT_EQ(EventCounters::of(db()), (EventCounters { 1, 1 }));
    EXPECT_TRUE(EventLog::verify(db()).isEmpty());
}

TEST_F(StationTrust, ASecretParametersValuesStayOutOfTheLog)
{
    ASSERT_TRUE(
        EventLog::append(db(), "admin", "TCP/Password", "old-secret", "new-secret", logTime));
    // value(0) yields a default entry if the log is empty, so the checks fail instead of reading
    // out of range.
    const EventLog::Entry e = EventLog::entries(db()).value(0);
    EXPECT_EQ(e.oldValue, EventLog::SecretValue);
    EXPECT_EQ(e.newValue, EventLog::SecretValue);
    EXPECT_FALSE(QString::fromUtf8(EventLog::toCsv(EventLog::entries(db()))).contains("secret"));
}

TEST_F(StationTrust, TheLogExportsAsCsv)
{
    ASSERT_TRUE(EventLog::append(db(), "ad,min", "TCP/IPLeft", "a\"b", "c", logTime));
    // mid(3) drops three leading bytes that the export puts before the header.
    const QString csv = QString::fromUtf8(EventLog::toCsv(EventLog::entries(db())).mid(3));
    const QStringList lines = csv.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "序号,时间,用户,参数,原值,新值,SHA-256");
    // Fields with a comma or a quote are quoted, with inner quotes doubled. For example, ad,min
    // becomes "ad,min" and a"b becomes "a""b".
    EXPECT_TRUE(lines[1].startsWith("1,2026-12-01 08:30:00,\"ad,min\",TCP/IPLeft,\"a\"\"b\",c,"))
        << lines[1].toStdString();
}

TEST_F(StationTrust, VerifyFindsEachAlterationAndNothingOnAnIntactStation)
{
    logThree();
    storeMeasurement();
    // The database is closed so the tool, a separate process, sees everything on disk and the
    // copies below are complete.
    LocalDatabase::close();
    const QString database = databasePath();
    // The log head sits beside the database with the suffix .eventlog, and it is restored together
    // with the database for each case.
    const QString head = database + ".eventlog";
    const QByteArray pristineDb = fileBytes(database), pristineHead = fileBytes(head),
                     pristineRecord = fileBytes("Datas/R20261201_083000$1.rec"),
                     pristinePicture = fileBytes("DataImages/SN2026120100001_1.jpg");
    const QString workdir = root.filePath("bin");

    const ToolRun intact = cli({ "verify", "--workdir", workdir });
    EXPECT_EQ(intact.status, 0) << intact.lines.join('\n').toStdString();
    ASSERT_EQ(intact.lines.size(), 2);
    EXPECT_TRUE(
        intact.lines[0].startsWith("校验通过：事件记录 3 条，测量记录 1 条，标定计数 2 配置计数 1"))
        << intact.lines[0].toStdString();
    EXPECT_TRUE(intact.lines[1].contains(SoftwareIdentification::current().name));

    const struct Case {
        const char *what;
        std::function<void()> alter;
        const char *found;
    } cases[] = {
        { "altered row",
            [] { outsideSql("update MEASURE set length = 9000 where id = 'SN2026120100001'"); },
            "数据库中的记录被改动" },
        { "altered record file",
            [] { ASSERT_TRUE(writeBytes("Datas/R20261201_083000$1.rec", "record 1 changed\n")); },
            "文件被改动" },
        { "deleted picture", [] { ASSERT_TRUE(QFile::remove("DataImages/SN2026120100001_1.jpg")); },
            "文件缺失" },
        { "edited log entry",
            [] { outsideSql("update EVENTLOG set oldvalue = '3100' where seq = 1"); },
            "第 1 条（Calibration/HeightLeft）的内容或链接被改动" },
        { "deleted log entry", [] { outsideSql("delete from EVENTLOG where seq = 2"); },
            "缺少第 2 至 2 条" },
        { "deleted row", [] { outsideSql("delete from MEASURE"); }, "已封存的记录被删除" },
        { "altered seal", [] { outsideSql("update MEASURE_SEAL set calibration = 0"); },
            "封存本身被改动" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the intact copies, so exactly one alteration is present and one
        // problem line is expected.
        ASSERT_TRUE(writeBytes(database, pristineDb));
        ASSERT_TRUE(writeBytes(head, pristineHead));
        ASSERT_TRUE(writeBytes("Datas/R20261201_083000$1.rec", pristineRecord));
        ASSERT_TRUE(writeBytes("DataImages/SN2026120100001_1.jpg", pristinePicture));
        // Cases whose names contain row, log or seal alter the database through SQL and need it
        // open. The file cases leave it closed.
        const bool needsDatabase = QByteArray(c.what).contains("row")
            || QByteArray(c.what).contains("log") || QByteArray(c.what).contains("seal");
        if (needsDatabase) {
            ASSERT_TRUE(openFresh());
        }
        c.alter();
        // Closed again before the tool runs, so the change is on disk.
        if (needsDatabase)
            LocalDatabase::close();
        const ToolRun run = cli({ "verify", "--workdir", workdir });
        EXPECT_EQ(run.status, 2);
        // One line for the problem, the summary and the identification.
        ASSERT_EQ(run.lines.size(), 3) << run.lines.join('\n').toStdString();
        EXPECT_THAT(run.lines[0].toStdString(), HasSubstr(c.found));
        EXPECT_TRUE(run.lines[1].startsWith("校验发现 1 个问题")) << run.lines[1].toStdString();
    }
}

TEST_F(StationTrust, MeasurementsStoredBeforeSealsExistedAreSealedAsFound)
{
    storeMeasurement();
    // Dropping the seal table leaves the measurement without a seal. The reopen must then seal it
    // as found.
    outsideSql("drop table MEASURE_SEAL");
    reopen(); // the program's next start
    ASSERT_TRUE(MeasureSeal::find(db(), "SN2026120100001").has_value());
    const StationVerification v = StationVerification::run(db());
    EXPECT_TRUE(v.holds()) << v.problems.join('\n').toStdString();
    EXPECT_EQ(v.records, 1);
}

TEST_F(StationTrust, TheReportPrintsCountersIdentificationAndSeal)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed (scripts/install-deps.sh)";
    logThree();
    storeMeasurement();
    const QString digest = MeasureSeal::find(db(), "SN2026120100001")->shortDigest();
    // The short digest is four groups of four lowercase hex digits joined by hyphens.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{4}(-[0-9a-f]{4}){3}$").match(digest).hasMatch());
    // Changes after saving do not change what the record was measured with.
    ASSERT_TRUE(EventLog::append(db(), "admin", "TCP/Port", "9010", "9011", logTime));
    LocalDatabase::close();
    // The tool writes the PDF to bin/Reports, named after the record id.
    const ToolRun run = cli({ "report", "SN2026120100001", "--workdir", root.filePath("bin") });
    ASSERT_EQ(run.status, 0);
    QProcess text;
    text.start("pdftotext", { root.filePath("bin/Reports/SN2026120100001.pdf"), "-" });
    ASSERT_TRUE(text.waitForFinished(60000));
    const std::string pdf = QString::fromUtf8(text.readAllStandardOutput()).toStdString();
    // The report shows the sealed counts 2 and 1, not the 2 and 2 after the later Port change.
    EXPECT_THAT(pdf, HasSubstr("标定计数 2 配置计数 1"));
    EXPECT_THAT(pdf,
        HasSubstr(
            "Gantrix " + SoftwareIdentification::current().version.toStdString() + " sha256:"));
    EXPECT_THAT(pdf, HasSubstr(digest.toStdString()));
}
