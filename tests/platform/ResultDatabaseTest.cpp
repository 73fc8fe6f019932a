/*
 * Tests ResultDatabase, which reads a job row from the line's CarOutside table by serial number
 * and writes the measured result back into it, reaching the database over ODBC. The fixture builds
 * a SQLite file with two job rows through a direct QSQLITE connection; ResultDatabase then opens
 * the same file through the SQLite3 ODBC driver, and row() reads the outcome back directly so that
 * checks do not depend on the code under test. Further tests cover notices and logging on failure,
 * excerpts of server errors, the answer size limit, the BoundedCall time limit, selection through
 * the station file, and the parsing of the server address. ResultDatabaseServerTest does the same
 * against TdsPeer, a loopback server reached through FreeTDS, skipping when that driver is absent.
 */
#include "PlatformTestSupport.h"
#include "TdsPeer.h"

#include "platform/BoundedCall.h"
#include "platform/ResultDatabase.h"
#include "platform/ResultUpload.h"
#include "platform/VehicleInfoQuery.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

namespace {

using platformtest::Messages;
using platformtest::PlatformTest;
using platformtest::waitUntil;
using platformtest::WorkingFolder;

// The measured values exceed or fall short of the seeded reference values in known amounts, so
// UpdateWritesTheResultIntoTheJobRow can check the derived percentages. newVehicle selects the
// stricter pass rule.
ResultFields measured(const QString &serial)
{
    ResultFields f;
    f.serialNumber = serial;
    f.length = "9100";
    f.width = "2500";
    f.height = "3340";
    f.referenceLength = "8995";
    f.referenceWidth = "2490";
    f.referenceHeight = "3350";
    f.axleDistances = { "4705", "1352", "0", "0" };
    f.referenceWeight = "7800";
    f.weight = "7810";
    f.newVehicle = true;
    return f;
}

// The line's result database, here a real SQLite file reached over ODBC
// through unixODBC and the SQLite3 ODBC driver. It is filled and read back
// directly with the SQLite driver, independently of the code under test.
class ResultDatabaseTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // GTEST_SKIP inside SetUp skips the test body too, so no test runs without the QODBC
        // plugin.
        if (!QSqlDatabase::isDriverAvailable("QODBC"))
            GTEST_SKIP() << "the toolkit's ODBC driver is not installed";
        path = folder.filePath("line.db");
        withDirect([&](QSqlDatabase &db) {
            QSqlQuery q(db);
            // The column names, including the misspelled ones such as HXCCWdith and TJREEFOUR, are
            // the ones ResultDatabase's statements use, so they must stay as written.
            ASSERT_TRUE(
                q.exec("create table CarOutside (jclsh varchar(30) primary key, CPHM varchar(20),"
                       " HMZL varchar(4), CLLX varchar(40), CZDW varchar(60), FDJH varchar(30),"
                       " IsNewCar varchar(4), JCCS varchar(4), CCLength varchar(10),"
                       " CCWidth varchar(10), CCHeight varchar(10), CCWeight varchar(10),"
                       " HXCCLength varchar(10), HXCCWdith varchar(10), HXCCHeight varchar(10),"
                       " ONETWO varchar(10), TWOTHREE varchar(10), TJREEFOUR varchar(10),"
                       " FOURFIVE varchar(10), Length varchar(10), Width varchar(10),"
                       " Height varchar(10), LengthBFB varchar(10), WidthBFB varchar(10),"
                       " HeightBFB varchar(10), LengthPD varchar(10), WidthPD varchar(10),"
                       " HeightPD varchar(10), ONETWOR varchar(10), TWOTHREER varchar(10),"
                       " TJREEFOURR varchar(10), FOURFIVER varchar(10), Weight varchar(10),"
                       " Readflag int, WriteTime varchar(20))"))
                << q.lastError().text().toStdString();
            // The two rows differ only in their serial and IsNewCar; the second maps to checkType
            // 1 in QueryReadsTheJobRowTrimmed.
            insertJob(db, "20260512001", "否");
            insertJob(db, "20260512002", "是");
        });
    }

    // The plate is stored with a space on each side so that the trimming on read can be seen.
    // Readflag starts at 0, and the result columns stay null until an update.
    static void insertJob(QSqlDatabase &db, const QString &serial, const QString &isNew)
    {
        QSqlQuery q(db);
        q.prepare("insert into CarOutside (jclsh, CPHM, HMZL, CLLX, CZDW, FDJH, IsNewCar, JCCS,"
                  " CCLength, CCWidth, CCHeight, CCWeight, HXCCLength, HXCCWdith, HXCCHeight,"
                  " ONETWO, TWOTHREE, TJREEFOUR, FOURFIVE, Readflag) values (?, ' 苏E12345 ',"
                  " '01', 'H21 中型普通货车', '苏州运输', 'E7788', ?, '2', '8995', '2490',"
                  " '3350', '7800', '6200', '2350', '600', '4700', '1350', '0', '0', 0)");
        q.addBindValue(serial);
        q.addBindValue(isNew);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    template <typename F> void withDirect(F f)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "direct");
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            f(db);
        }
        QSqlDatabase::removeDatabase("direct");
    }

    // Returns an empty map when no row matches, so a value read from it then comes back as an
    // empty variant and not as a failure.
    QVariantMap row(const QString &serial)
    {
        QVariantMap out;
        withDirect([&](QSqlDatabase &db) {
            QSqlQuery q(db);
            q.prepare("select * from CarOutside where jclsh = ?");
            q.addBindValue(serial);
            ASSERT_TRUE(q.exec());
            if (!q.next())
                return;
            for (int i = 0; i < q.record().count(); ++i)
                out.insert(q.record().fieldName(i), q.value(i));
        });
        return out;
    }

    // These settings point the ODBC driver at the same file that the fixture fills.
    ResultDatabase::Settings settings() const
    {
        ResultDatabase::Settings s;
        s.ip = "127.0.0.1";
        s.databaseName = path;
        s.driver = "SQLite3";
        s.user = "sa";
        s.password = "stationlink";
        return s;
    }

    // Writes the [ResultDB] section read by ResultDatabase::Settings::load. Passing an unknown
    // driver name makes every connection through the station file fail.
    void configureStationFile(const QString &driver = "SQLite3")
    {
        folder.writeStationFile(
            QStringLiteral("[ResultDB]\nIP=127.0.0.1\nDBName=%1\nDriver=%2\n").arg(path, driver));
    }

    WorkingFolder folder;
    QString path;
};

TEST_F(ResultDatabaseTest, QueryReadsTheJobRowTrimmed)
{
    ResultDatabase database(settings());
    Messages messages(&database);
    VehicleJob job;
    ASSERT_EQ(database.queryVehicleInfo("20260512001", job), ResultDatabase::QueryOutcome::Found);
    EXPECT_TRUE(messages.received.isEmpty());
    // The stored value has a space on each side; the job gets it trimmed.
    EXPECT_EQ(job.plate.value_or(""), "苏E12345");
    EXPECT_EQ(job.plateType.value_or(""), "01");
    // The first row's IsNewCar value maps to checkType 0 and the second row's to 1.
    EXPECT_EQ(job.checkType, 0);
    EXPECT_EQ(job.category.value_or(""), "H21 中型普通货车");
    EXPECT_EQ(job.categoryKind, VehicleJob::CategoryKind::EditText);
    EXPECT_EQ(job.vin.value_or(""), "E7788");
    EXPECT_EQ(job.owner.value_or(""), "苏州运输");
    EXPECT_EQ(job.checkCount.value_or(""), "2");
    EXPECT_EQ(job.length.value_or(""), "8995");
    EXPECT_EQ(job.width.value_or(""), "2490");
    EXPECT_EQ(job.height.value_or(""), "3350");
    EXPECT_EQ(job.weight.value_or(""), "7800");
    EXPECT_EQ(job.cargoLength.value_or(""), "6200");
    EXPECT_EQ(job.cargoWidth.value_or(""), "2350");
    EXPECT_EQ(job.cargoHeight.value_or(""), "600");
    EXPECT_EQ(job.axleDistances[0].value_or(""), "4700");
    EXPECT_EQ(job.axleDistances[1].value_or(""), "1350");
    // The table has no side-board column, so the field stays unset.
    EXPECT_FALSE(job.sideBoard.has_value());

    VehicleJob second;
    database.queryVehicleInfo("20260512002", second);
    EXPECT_EQ(second.checkType, 1);
    // The connection exists only for the query.
    EXPECT_FALSE(QSqlDatabase::contains(ResultDatabase::connectionName()));
}

TEST_F(ResultDatabaseTest, SerialNumbersCannotAlterTheStatement)
{
    ResultDatabase database(settings());
    Messages messages(&database);
    // Quotes, a second statement and angle brackets: each serial must match no row and change
    // nothing, which holds only if the serial is bound as a value.
    const QString hostile[] = {
        "x' OR '1'='1",
        "20260512001'; drop table CarOutside; --",
        "\"<20260512001>\"",
    };
    for (const QString &serial : hostile) {
        VehicleJob job;
        EXPECT_EQ(database.queryVehicleInfo(serial, job), ResultDatabase::QueryOutcome::NotFound);
        EXPECT_FALSE(job.plate.has_value());
        // An update whose serial matches no row still reports success.
        EXPECT_TRUE(database.updateResult(measured(serial), QDateTime::currentDateTime()));
    }
    EXPECT_TRUE(messages.received.isEmpty());
    // Both rows are still there, untouched.
    EXPECT_EQ(row("20260512001").value("Readflag").toInt(), 0);
    EXPECT_EQ(row("20260512002").value("Readflag").toInt(), 0);
    // The result columns of the real job are still empty, so none of the updates reached it.
    EXPECT_TRUE(row("20260512001").value("Length").toString().isEmpty());
}

TEST_F(ResultDatabaseTest, UpdateWritesTheResultIntoTheJobRow)
{
    ResultDatabase database(settings());
    Messages messages(&database);
    const QDateTime saved(QDate(2026, 5, 12), QTime(9, 30, 15));
    ResultFields f = measured("20260512001");
    ASSERT_TRUE(database.updateResult(f, saved));
    EXPECT_TRUE(messages.received.isEmpty());
    const QVariantMap r = row("20260512001");
    EXPECT_EQ(r.value("Length").toString(), "9100");
    EXPECT_EQ(r.value("Width").toString(), "2500");
    EXPECT_EQ(r.value("Height").toString(), "3340");
    // Each percentage is (measured - reference) / reference × 100 to two places: (9100-8995)/8995
    // = 1.167 % gives 1.17; (2500-2490)/2490 = 0.402 % gives 0.40; (3340-3350)/3350 = -0.299 %
    // gives -0.30.
    EXPECT_EQ(r.value("LengthBFB").toString(), "1.17");
    EXPECT_EQ(r.value("WidthBFB").toString(), "0.40");
    EXPECT_EQ(r.value("HeightBFB").toString(), "-0.30");
    // New vehicle: 105 mm and 1.17 % fail; 10 mm pass.
    EXPECT_EQ(r.value("LengthPD").toString(), "不合格");
    EXPECT_EQ(r.value("WidthPD").toString(), "合格");
    EXPECT_EQ(r.value("HeightPD").toString(), "合格");
    EXPECT_EQ(r.value("ONETWOR").toString(), "4705");
    EXPECT_EQ(r.value("TWOTHREER").toString(), "1352");
    EXPECT_EQ(r.value("TJREEFOURR").toString(), "0");
    EXPECT_EQ(r.value("FOURFIVER").toString(), "0");
    EXPECT_EQ(r.value("Weight").toString(), "7810"); // the measured weight
    EXPECT_EQ(r.value("Readflag").toInt(), 1);
    // WriteTime comes from the passed time, formatted as yyyy-MM-dd HH:mm:ss.
    EXPECT_EQ(r.value("WriteTime").toString(), "2026-05-12 09:30:15");
    // The job itself is kept, and the other row is not touched.
    EXPECT_EQ(r.value("CPHM").toString(), " 苏E12345 ");
    // The update is keyed on jclsh alone, so the second job keeps Readflag 0.
    EXPECT_EQ(row("20260512002").value("Readflag").toInt(), 0);

    // In-service inspection: within 2 %, the length passes.
    f.newVehicle = false;
    ASSERT_TRUE(database.updateResult(f, saved));
    EXPECT_EQ(row("20260512001").value("LengthPD").toString(), "合格");
}

TEST_F(ResultDatabaseTest, FailuresAreReportedAndThePasswordIsNeverLogged)
{
    // The handler is a capture-less lambda converted to a function pointer, so it reaches the list
    // through static storage. clear() empties it at the start of the run.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &m) { logged << m; });
    // Turns on debug output for the category so that connection details are actually logged and
    // can be searched for the password.
    QLoggingCategory::setFilterRules("gantrix.platform.debug=true");

    ResultDatabase::Settings noDriver = settings();
    noDriver.driver = "NoSuchOdbcDriver";
    noDriver.password = "secretpassw";
    ResultDatabase unreachable(noDriver);
    Messages messages(&unreachable);
    VehicleJob job;
    EXPECT_EQ(
        unreachable.queryVehicleInfo("20260512001", job), ResultDatabase::QueryOutcome::Failed);
    EXPECT_FALSE(unreachable.updateResult(measured("20260512001"), QDateTime::currentDateTime()));
    // One notice from the failed query and one from the failed update, each in the critical style
    // on the main window.
    ASSERT_EQ(messages.received.size(), 2);
    for (const PlatformMessage &m : messages.received) {
        EXPECT_EQ(m.title, "无法连接远程数据库，请通知管理员！");
        EXPECT_EQ(m.icon, PlatformMessage::Icon::Critical);
        EXPECT_TRUE(m.onMainWindow);
        EXPECT_FALSE(m.text.isEmpty());
        EXPECT_FALSE(m.text.contains("secretpassw"));
    }
    // The query's box follows the control mode, the update's is always shown.
    EXPECT_FALSE(messages.received[0].shownInRemoteControl);
    EXPECT_TRUE(messages.received[1].shownInRemoteControl);

    // A database without the table: the statement's error is reported.
    withDirect([](QSqlDatabase &db) { QSqlQuery(db).exec("drop table CarOutside"); });
    ResultDatabase::Settings withPassword = settings();
    withPassword.password = "secretpassw";
    ResultDatabase noTable(withPassword);
    Messages tableMessages(&noTable);
    // With the table gone the connection succeeds and the statement fails. The query then reports
    // NotFound, not Failed, but still shows a notice titled with the read step.
    EXPECT_EQ(noTable.queryVehicleInfo("20260512001", job), ResultDatabase::QueryOutcome::NotFound);
    EXPECT_FALSE(noTable.updateResult(measured("20260512001"), QDateTime::currentDateTime()));
    ASSERT_EQ(tableMessages.received.size(), 2);
    EXPECT_EQ(tableMessages.received[0].title, "读入检测数据");
    EXPECT_EQ(tableMessages.received[1].title, "保存数据");
    EXPECT_TRUE(tableMessages.received[1].shownInRemoteControl);

    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    // A non-empty log shows that the password check below ran against real output.
    EXPECT_FALSE(logged.isEmpty());
    for (const QString &line : std::as_const(logged))
        EXPECT_FALSE(line.contains("secretpassw")) << line.toStdString();
}

// The server's error text is outside text: the box gets a short excerpt.
TEST_F(ResultDatabaseTest, AHostileErrorTextIsCutToAnExcerpt)
{
    // The message raised by the trigger is over 5000 characters and starts with a tag; the test's
    // comment calls it outside text.
    const QString hostile = QStringLiteral("<img src=\"/dev/zero\">") + QString(5000, u'x');
    withDirect([&](QSqlDatabase &db) {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("create trigger refuse before update on CarOutside "
                                          "begin select raise(abort, '%1'); end")
                               .arg(hostile)))
            << q.lastError().text().toStdString();
    });
    ResultDatabase database(settings());
    Messages messages(&database);
    EXPECT_FALSE(database.updateResult(measured("20260512001"), QDateTime::currentDateTime()));
    ASSERT_EQ(messages.received.size(), 1);
    EXPECT_EQ(messages.received[0].title, "保存数据");
    EXPECT_TRUE(messages.received[0].text.contains(QStringLiteral("<img src=\"/dev/zero\">")));
    // The notice may keep the start of the server's text, tag included, but is at most 201
    // characters long.
    EXPECT_LE(messages.received[0].text.size(), 201);
}

// A row larger than an answer may be is not taken.
TEST_F(ResultDatabaseTest, AHugeRowIsRefused)
{
    withDirect([](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare("update CarOutside set CZDW = ? where jclsh = '20260512001'");
        // A 5000-character owner alone exceeds the 4096-byte answer limit set below, so the row is
        // refused and the owner is never set.
        q.addBindValue(QString(5000, u'Z'));
        ASSERT_TRUE(q.exec());
    });
    ResultDatabase::Settings small = settings();
    small.answerLimitBytes = 4096;
    ResultDatabase database(small);
    Messages messages(&database);
    VehicleJob job;
    EXPECT_NE(database.queryVehicleInfo("20260512001", job), ResultDatabase::QueryOutcome::Found);
    EXPECT_FALSE(job.owner.has_value());
    ASSERT_EQ(messages.received.size(), 1);
    EXPECT_EQ(messages.received[0].title, "读入检测数据");
}

// A database that keeps the station waiting (here: a lock another client
// holds) is given up at the time limit; the caller's events go on meanwhile.
TEST_F(ResultDatabaseTest, AStalledDatabaseIsGivenUpAtTheTimeLimit)
{
    // A second client holds an exclusive transaction on the file, so any update through ODBC has
    // to wait for the lock.
    QSqlDatabase locker = QSqlDatabase::addDatabase("QSQLITE", "locker");
    locker.setDatabaseName(path);
    ASSERT_TRUE(locker.open());
    ASSERT_TRUE(QSqlQuery(locker).exec("begin exclusive"));

    ResultDatabase::Settings s = settings();
    s.limitMs = 1000;
    // The driver would wait up to 100 s for the lock, so only the station's 1000 ms limit can end
    // the call under 3 s.
    s.options = "Timeout=100000;"; // the driver's own wait for a lock
    ResultDatabase database(s);
    Messages messages(&database);
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(50);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(database.updateResult(measured("20260512001"), QDateTime::currentDateTime()));
    EXPECT_LT(clock.elapsed(), 3000);
    // Ticks at 50 ms over about 1 s: 10 or more means the event loop ran while the call waited.
    EXPECT_GE(ticks, 10);
    ASSERT_EQ(messages.received.size(), 1);
    EXPECT_EQ(messages.received[0].title, "无法连接远程数据库，请通知管理员！");
    EXPECT_TRUE(messages.received[0].text.contains("没有应答"));

    // A file has no connection to close: the call waits for the lock still,
    // and the next one is not made while it does, but reported.
    EXPECT_EQ(BoundedCall::inFlight(BoundedCall::Kind::ResultDatabase), 1);
    VehicleJob refused;
    // While that call is in flight, a new one is refused at once and reported, not queued.
    EXPECT_EQ(
        database.queryVehicleInfo("20260512002", refused), ResultDatabase::QueryOutcome::Failed);
    ASSERT_EQ(messages.received.size(), 2);
    EXPECT_EQ(messages.received[1].title, "无法连接远程数据库，请通知管理员！");
    EXPECT_TRUE(messages.received[1].text.contains("本次调用没有进行"));

    // Released, the next call works (the abandoned one finishes on its own).
    QSqlQuery(locker).exec("rollback");
    locker.close();
    locker = QSqlDatabase();
    QSqlDatabase::removeDatabase("locker");
    // The blocked call finishes once the lock is gone; up to 60 s is allowed for that.
    ASSERT_TRUE(waitUntil(
        [] { return BoundedCall::inFlight(BoundedCall::Kind::ResultDatabase) == 0; }, 60000));
    ResultDatabase::Settings patient = settings();
    // A longer limit so that this call, unlike the one before, completes normally.
    patient.limitMs = 20000;
    ResultDatabase again(patient);
    VehicleJob job;
    EXPECT_EQ(again.queryVehicleInfo("20260512002", job), ResultDatabase::QueryOutcome::Found);
}

TEST_F(ResultDatabaseTest, StationFileChoosesTheResultDatabase)
{
    // Not configured: a host of 6 characters, or no database name.
    folder.writeStationFile("[ResultDB]\nIP=1.2.34\nDBName=line\n");
    EXPECT_FALSE(ResultDatabase::Settings::load().isConfigured());
    folder.writeStationFile("[ResultDB]\nIP=10.1.2.34\nDBName=\n");
    EXPECT_FALSE(ResultDatabase::Settings::load().isConfigured());

    // The defaults of the connection.
    folder.writeStationFile("[ResultDB]\nIP=10.1.2.34\nDBName=line\n");
    const ResultDatabase::Settings defaults = ResultDatabase::Settings::load();
    EXPECT_TRUE(defaults.isConfigured());
    // Without a Driver key the connection string names "sql server", with the IP as the server and
    // DBName as the database.
    EXPECT_EQ(defaults.connectionString(), "Driver={sql server};server=10.1.2.34;database=line;");
    EXPECT_EQ(defaults.user, "sa");
    // No password is built in.
    EXPECT_EQ(defaults.password, "");

    // Configured, it wins over the command file and the platform, both on.
    configureStationFile();
    EXPECT_TRUE(ResultUpload::resultDatabaseConfigured());
    VehicleInfoQuery query(nullptr);
    VehicleInfoQuery::Request request;
    request.serialNumber = "20260512001";
    request.commandFolder = folder.path();
    const auto result = query.QueryVehicleInfo(request);
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.source, VehicleInfoQuery::Source::ResultDatabase);
    EXPECT_EQ(result.outcome, VehicleInfoQuery::Outcome::Ok);
    EXPECT_EQ(result.job.plate.value_or(""), "苏E12345");
    // A result-database query leaves vehicleInfoRetrieved unset, unlike the platform path.
    EXPECT_FALSE(result.vehicleInfoRetrieved.has_value());

    // No row is still an accepted query, and so is a connection failure.
    request.serialNumber = "none";
    // A serial with no row still counts as accepted.
    EXPECT_TRUE(query.QueryVehicleInfo(request).accepted);
    configureStationFile("NoSuchOdbcDriver");
    Messages messages(&query);
    // A connection failure also counts as accepted, with outcome Failed and one notice.
    const auto failed = query.QueryVehicleInfo(request);
    EXPECT_TRUE(failed.accepted);
    EXPECT_EQ(failed.outcome, VehicleInfoQuery::Outcome::Failed);
    EXPECT_EQ(messages.received.size(), 1);

    // The result update through the station file.
    configureStationFile();
    ResultUpload upload(nullptr);
    EXPECT_TRUE(upload.updateResultDatabase(measured("20260512002"), QDateTime::currentDateTime()));
    // Readflag 1 shows that the update through the station file reached the second row.
    EXPECT_EQ(row("20260512002").value("Readflag").toInt(), 1);
}

// Where the driver reaches the server, so that a call over its limit can be
// ended: the host of "ResultDB/IP", the port of the options or the address.
TEST(ResultDatabaseSettingsTest, TheServerIsFoundInTheAddressAndTheOptions)
{
    struct Case {
        const char *ip;
        const char *options;
        const char *host;
        quint16 port;
    };
    // With no port anywhere the port is 1433. A ",1500" after the host sets 1500. A Port= entry in
    // the options overrides both, read regardless of case and spaces. A non-numeric Port falls
    // back to 1433. A backslash instance name keeps only the host and gives port 0.
    const Case cases[] = {
        { "10.1.2.34", "", "10.1.2.34", 1433 }, { "10.1.2.34,1500", "", "10.1.2.34", 1500 },
        { "10.1.2.34", "TDS_Version=7.3;Port=2433;", "10.1.2.34", 2433 },
        { "10.1.2.34,1500", " port = 2433 ;", "10.1.2.34", 2433 },
        { "10.1.2.34", "Port=none;", "10.1.2.34", 1433 },
        { "db.line\\SQLEXPRESS", "", "db.line", 0 }, // a named instance: any port
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ip);
        ResultDatabase::Settings s;
        s.ip = c.ip;
        s.options = c.options;
        EXPECT_EQ(s.serverHost(), c.host);
        EXPECT_EQ(s.serverPort(), c.port);
    }
}

// The line's database as a server on loopback, reached through unixODBC and
// the FreeTDS driver the station uses for it.
class ResultDatabaseServerTest : public PlatformTest
{
protected:
    static ResultDatabase::Settings settingsFor(const TdsPeer &peer)
    {
        ResultDatabase::Settings s;
        s.ip = "127.0.0.1";
        s.databaseName = "line";
        s.driver = "FreeTDS";
        s.user = "sa";
        s.password = "stationlink";
        // FreeTDS gets the peer's port from Port= in the options, which is also where serverPort
        // looks.
        s.options = QStringLiteral("Port=%1;TDS_Version=7.3;").arg(peer.port());
        s.limitMs = 1000;
        return s;
    }

    static bool driverMissing(const Messages &messages)
    {
        // A message containing "[Driver Manager]" means the FreeTDS driver could not be loaded, so
        // the test is skipped instead of failed.
        return !messages.received.isEmpty()
            && messages.received[0].text.contains("[Driver Manager]");
    }
};

TEST_F(ResultDatabaseServerTest, AnAnsweringServerIsQueriedAndUpdated)
{
    TdsPeer server(TdsPeer::Mode::Answer);
    ResultDatabase database(settingsFor(server));
    Messages messages(&database);
    VehicleJob job;
    const auto outcome = database.queryVehicleInfo("20260512001", job);
    if (driverMissing(messages))
        GTEST_SKIP() << "the FreeTDS ODBC driver is not installed";
    // The peer answers with no rows, so the query reports NotFound, not Failed.
    EXPECT_EQ(outcome, ResultDatabase::QueryOutcome::NotFound);
    EXPECT_TRUE(database.updateResult(ResultFields {}, QDateTime::currentDateTime()));
    EXPECT_TRUE(messages.received.isEmpty());
    // Two statements at least: the update is prepared first and then run.
    EXPECT_GE(server.statements(), 2); // prepared, then run
    // Both calls must leave no connection open on the server.
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }, 20000));
}

// A server that drips its answer one byte now and then keeps the driver
// waiting whatever its own time-outs. The call returns at its limit and is
// ended for good: the station closes the connection, the call's thread
// finishes, and calls in a row leave no connection behind.
TEST_F(ResultDatabaseServerTest, ACallOverItsLimitClosesItsConnection)
{
    struct Case {
        const char *name;
        TdsPeer::Mode mode;
    };
    const Case cases[] = {
        { "dripping the pre-login answer", TdsPeer::Mode::DripPreLogin },
        { "dripping the statement's answer", TdsPeer::Mode::DripStatement },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A byte every 50 ms: far within the driver's own time-outs (the
        // limit, 1 s, from the last byte), so only the station can end it.
        TdsPeer server(c.mode, 50);
        const ResultDatabase::Settings settings = settingsFor(server);
        ResultDatabase database(settings);
        Messages messages(&database);
        // Four calls: odd calls query and even calls update, so both kinds end through the same
        // limit and the same closing path.
        for (int call = 1; call <= 4; ++call) {
            SCOPED_TRACE(call);
            QElapsedTimer clock;
            clock.start();
            if (call % 2) {
                VehicleJob job;
                EXPECT_EQ(database.queryVehicleInfo("20260512001", job),
                    ResultDatabase::QueryOutcome::Failed);
                EXPECT_FALSE(job.plate.has_value());
            } else {
                EXPECT_FALSE(
                    database.updateResult(measured("20260512001"), QDateTime::currentDateTime()));
            }
            if (driverMissing(messages))
                GTEST_SKIP() << "the FreeTDS ODBC driver is not installed";
            // At its limit, not when the server stops dripping (never).
            EXPECT_GE(clock.elapsed(), settings.limitMs);
            // The upper bound adds BoundedCall's grace for ending a call plus 10 s of slack for
            // slow hosts.
            EXPECT_LT(clock.elapsed(), settings.limitMs + BoundedCall::EndingGraceMs + 10000);
            ASSERT_EQ(messages.received.size(), call);
            EXPECT_EQ(messages.received.last().title, "无法连接远程数据库，请通知管理员！");
            EXPECT_TRUE(messages.received.last().text.contains("没有应答"));
            ASSERT_TRUE(waitUntil([&] { return server.closedByTheStation() == call; }, 20000));
            ASSERT_TRUE(waitUntil(
                [] { return BoundedCall::inFlight(BoundedCall::Kind::ResultDatabase) == 0; },
                20000));
            // One new connection per call, so the abandoned connections were neither reused nor
            // left behind.
            EXPECT_EQ(server.connections(), call);
            if (c.mode == TdsPeer::Mode::DripStatement) {
                // Only when dripping the statement's answer does each call get as far as a
                // statement; in the pre-login mode none does.
                EXPECT_EQ(server.statements(), call);
            }
        }
        EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }, 20000));
    }
}

} // namespace
