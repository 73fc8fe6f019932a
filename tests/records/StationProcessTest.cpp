// Starts of the real gantrix program in a throw-away station folder: the
// working folder "station" beside the "database" folder, and user settings
// in a private config folder. A test operator loaded into the program
// (preload/TestOperator.cpp) closes the login dialog (and any failure box) as
// soon as it is shown, or answers the update question with OK.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "platform/UpdateCheckerFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <unistd.h>

namespace {

// The path is fixed at compile time from GANTRIX_BINARY_DIR, and SetUp stops every test early if
// nothing executable is there.
const QString gantrixProgram = QStringLiteral(GANTRIX_BINARY_DIR "/src/gantrix");
// These are the lines the test operator logs when a window with that title appears. The tests look
// for them in the merged output to learn which dialogs came up and in what order.
const QString loginShown = QStringLiteral("shown: 车辆外廓尺寸测量系统 (visible)");
const QString createBoxShown = QStringLiteral("shown: 无法打开数据库 (visible)");
const QString openBoxShown = QStringLiteral("shown: Cannot open database (visible)");
const QString updateQuestionShown = QStringLiteral("shown: 更新提示 (visible)");

// finished stays false if the process did not end within the wait. exitCode stays -1 unless the
// process exited normally. log holds standard output and standard error merged.
struct StationRun {
    bool finished = false;
    int exitCode = -1;
    QString log;
};

// Owns a temporary root folder that is removed with the object. Inside it, station is the working
// folder and config the settings home; the database and updater folders are made by the tests or
// by the program beside station.
class Station
{
public:
    Station()
    {
        // EXPECT is used because ASSERT cannot be used in a constructor. If a folder is missing,
        // the later steps fail on their own.
        EXPECT_TRUE(root.isValid());
        EXPECT_TRUE(QDir(root.path()).mkpath(QStringLiteral("station")));
        EXPECT_TRUE(QDir(root.path()).mkpath(QStringLiteral("config")));
    }

    QString path(const QString &relative) const { return root.filePath(relative); }
    QString databaseFile() const { return path(QStringLiteral("database/database.db")); }
    // This is where Qt keeps the program's settings in INI form once XDG_CONFIG_HOME points at
    // config, so the tests can seed and read them with QSettings.
    QString settingsFile() const { return path(QStringLiteral("config/Corvanta/Gantrix.conf")); }

    // The test operator loaded into the program cancels every dialog; with
    // operatorAnswersOk it answers the update question with OK.
    StationRun start(bool operatorAnswersOk = false) const
    {
        // Starts from the caller's environment so other variables carry over, then overrides only
        // the ones the test depends on.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets dialogs be created and shown without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        // Turns on info-level messages of the program's logging categories, which the tests match
        // in the log.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("gantrix.*.info=true"));
        // The variable is removed rather than left alone, so a value in the test runner's
        // environment cannot make the operator answer OK.
        if (operatorAnswersOk)
            env.insert(QStringLiteral("GANTRIX_TEST_OPERATOR_ANSWER"), QStringLiteral("ok"));
        else
            env.remove(QStringLiteral("GANTRIX_TEST_OPERATOR_ANSWER"));
        // Preloads the operator module, whose path is fixed at compile time; it is what closes or
        // answers the dialogs.
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TEST_OPERATOR_MODULE));
        // The operator library comes before the sanitizer runtime. The leak
        // check, unreliable once the operator has answered the update
        // question, is left to the other starts.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        // Any existing options are kept and joined with a colon. For example, with ASAN_OPTIONS
        // unset and an OK answer, the value becomes verify_asan_link_order=0:detect_leaks=0.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
            (asan.isEmpty() ? QString() : asan + ':') + QStringLiteral("verify_asan_link_order=0")
                + (operatorAnswersOk ? QStringLiteral(":detect_leaks=0") : QString()));

        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(path(QStringLiteral("station")));
        // Merging puts standard error, where Qt's log messages go by default, into the same stream
        // as standard output. Their relative order is kept, which the indexOf comparisons rely on.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(gantrixProgram, {});

        StationRun run;
        // Only a guard against a blocking dialog; a normal start ends at once.
        run.finished = process.waitForStarted() && process.waitForFinished(60000);
        if (!run.finished) {
            // The hung process is killed so it does not outlive the temporary folder, and the
            // second wait reaps it before its output is read.
            process.kill();
            process.waitForFinished();
        }
        // A crash or a kill leaves exitCode at -1, which no test expects, so it fails the
        // exit-code checks.
        if (process.exitStatus() == QProcess::NormalExit)
            run.exitCode = process.exitCode();
        // readAll is called once, after the process has ended, so it collects the whole merged
        // output.
        run.log = QString::fromUtf8(process.readAll());
        return run;
    }

private:
    QTemporaryDir root;
};

// Returns empty for a missing or unreadable file, so a caller that asserts non-empty also catches
// a file that was never created.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Bytes no SQLite file starts with, and a few that look like text.
const QByteArray garbage
    = QByteArray("not a database\n\x00\xff\xfe[V1.0\n=\x01\x02", 28).repeated(64);

// Counts of rows per table, read without writing to the file.
QMap<QString, int> rowCounts(const QString &file)
{
    // A named connection keeps this read away from any default connection. The inner scope
    // destroys the QSqlDatabase handle before removeDatabase, which Qt needs in order to drop the
    // connection without warning.
    QMap<QString, int> counts;
    const QString connection = QStringLiteral("station-process-check");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        // Opened read-only so the check cannot create or alter the file whose bytes other tests
        // compare.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        EXPECT_TRUE(db.open());
        for (const QString &table : db.tables()) {
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(QStringLiteral("SELECT count(*) FROM ") + table));
            // -1 marks a table whose count could not be read; no expected map contains it.
            counts[table] = query.next() ? query.value(0).toInt() : -1;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return counts;
}

QStringList userNames(const QString &file)
{
    QStringList names;
    const QString connection = QStringLiteral("station-process-users");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        EXPECT_TRUE(db.open());
        // Ordered by id so the comparison with the expected list does not depend on the engine's
        // row order.
        QSqlQuery query(QStringLiteral("SELECT name FROM USERS ORDER BY id"), db);
        while (query.next())
            names << query.value(0).toString();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return names;
}

class StationProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(gantrixProgram).isExecutable())
            << "build the gantrix program first: " << gantrixProgram.toStdString();
    }
};

} // namespace

TEST_F(StationProcessTest, FirstStartCreatesTheStationAndASecondStartLeavesItAlone)
{
    // A fresh station folder: not even the database folder is there yet.
    Station station;

    // The station folder has no database folder before this start, so this run must create it.
    const StationRun first = station.start();
    ASSERT_TRUE(first.finished) << first.log.toStdString();
    EXPECT_EQ(first.exitCode, 0) << first.log.toStdString();
    EXPECT_TRUE(first.log.contains(loginShown)) << first.log.toStdString();
    // The update check comes after the database and before the login.
    const qsizetype update = first.log.indexOf(QStringLiteral("update check"));
    EXPECT_GE(update, 0) << first.log.toStdString();
    // indexOf returns -1 when the login line is missing, so this check also fails then.
    EXPECT_LT(update, first.log.indexOf(loginShown));

    // The bytes from the first start are kept to prove the second start writes nothing to the
    // database.
    const QByteArray created = contentOf(station.databaseFile());
    ASSERT_FALSE(created.isEmpty());
    // A station file without legally relevant values leaves the event log empty.
    const QMap<QString, int> expectedRows
        = { { "CaliParameter", 0 }, { "EVENTLOG", 0 }, { "MEASURE", 0 }, { "MEASURE_QB", 0 },
              { "MEASURE_SEAL", 0 }, { "SETTING", 1 }, { "USERS", 3 } };
    EXPECT_EQ(rowCounts(station.databaseFile()), expectedRows);
    EXPECT_EQ(userNames(station.databaseFile()), QStringList({ "admin", "test", "testg" }));

    {
        QSettings settings(station.settingsFile(), QSettings::IniFormat);
        EXPECT_EQ(settings.value("V1.0/SerialNumber").toString(), "1");
        const QDate stored = settings.value("V1.0/CurrentDate").toDate();
        ASSERT_TRUE(stored.isValid());
        // One day is allowed either way, since the program may store its date on the other side of
        // midnight from the test's reading.
        EXPECT_LE(std::abs(stored.daysTo(QDate::currentDate())), 1);
        // Both sides are canonicalized so a symbolic link in the build path does not make the same
        // folder compare unequal.
        EXPECT_EQ(QFileInfo(settings.value("V1.0/CurrentPath").toString()).canonicalFilePath(),
            QFileInfo(gantrixProgram).canonicalPath());
    }

    const StationRun second = station.start();
    ASSERT_TRUE(second.finished) << second.log.toStdString();
    EXPECT_EQ(second.exitCode, 0) << second.log.toStdString();
    EXPECT_TRUE(second.log.contains(loginShown)) << second.log.toStdString();
    EXPECT_TRUE(contentOf(station.databaseFile()) == created) << "database file changed";
    // The database folder must hold no file other than database.db after two starts.
    EXPECT_EQ(QDir(station.path("database")).entryList(QDir::Files), QStringList("database.db"));
}

// A station installed earlier, its files readable by everyone: the next start
// makes the database, the station file and the user store owner-only and logs
// each change; a start after that has nothing to change.
TEST_F(StationProcessTest, StartMakesTheSecretFilesOwnerOnlyAndSaysSo)
{
    Station station;
    // The first start creates the database and the settings file; the station file is then written
    // by hand.
    ASSERT_EQ(station.start().exitCode, 0);
    const QString stationFile = station.path("station/VUD4odorOreruv.ini");
    ASSERT_TRUE(writeFile(stationFile, "[ResultDB]\r\nIP=10.1.2.34\r\nPassword=line-secret\r\n"));
    const QString files[] = { station.databaseFile(), stationFile, station.settingsFile() };
    // This is mode 0644: the owner may read and write, group and others may read. The log lines
    // quote it as the old mode.
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
        | QFileDevice::ReadOther;
    for (const QString &file : files)
        ASSERT_TRUE(QFile::setPermissions(file, everyone)) << file.toStdString();

    const StationRun run = station.start();
    ASSERT_TRUE(run.finished) << run.log.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(loginShown)) << run.log.toStdString();
    for (const QString &file : files) {
        // On Unix, Qt also reports the owner's bits as the user bits when the current user owns
        // the file, so mode 0600 reads as ReadOwner, WriteOwner, ReadUser and WriteUser.
        EXPECT_EQ(QFile::permissions(file),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                | QFileDevice::WriteUser)
            << file.toStdString();
        EXPECT_TRUE(
            run.log.contains("made " + file + " readable by its owner only (was 0644, now 0600)"))
            << run.log.toStdString();
    }
    // Exactly three such lines: one for each file, with none repeated.
    EXPECT_EQ(run.log.count("readable by its owner only (was 0644, now 0600)"), 3);
    // Changing the modes leaves the user table as it was.
    EXPECT_EQ(userNames(station.databaseFile()), QStringList({ "admin", "test", "testg" }));

    const StationRun again = station.start();
    EXPECT_EQ(again.exitCode, 0) << again.log.toStdString();
    EXPECT_FALSE(again.log.contains("readable by its owner only")) << again.log.toStdString();
}

TEST_F(StationProcessTest, DatabaseThatCannotBeOpenedEndsTheStartWithCodeOne)
{
    struct Case {
        const char *name;
        std::function<bool(const Station &)> prepare;
        QString box;
        // A file the program must leave exactly as it found it.
        QString keptFile;
    };
    // These are three ways the database cannot be used. In the first, a file named database sits
    // where the folder belongs. In the second, database.db holds non-SQLite bytes. In the third,
    // the owner may read and enter the folder but not write to it.
    const Case cases[] = {
        { "database is a regular file",
            [](const Station &s) { return writeFile(s.path("database"), garbage); }, createBoxShown,
            "database" },
        { "not an SQLite file",
            [](const Station &s) {
                return QDir().mkpath(s.path("database")) && writeFile(s.databaseFile(), garbage);
            },
            openBoxShown, "database/database.db" },
        { "read-only database folder",
            [](const Station &s) {
                return QDir().mkpath(s.path("database"))
                    && QFile::setPermissions(
                        s.path("database"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            },
            createBoxShown, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The superuser writes into read-only folders anyway.
        if (QString(c.name).startsWith("read-only") && geteuid() == 0)
            continue;
        // Each case gets a new station, so damage from one case cannot reach the next.
        Station station;
        ASSERT_TRUE(c.prepare(station));
        const QByteArray before
            = c.keptFile.isEmpty() ? QByteArray() : contentOf(station.path(c.keptFile));

        const StationRun run = station.start();
        // Write permission is restored right after the run, so the temporary folder can be removed
        // when the station goes out of scope.
        if (QFileInfo(station.path("database")).isDir())
            QFile::setPermissions(station.path("database"),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        ASSERT_TRUE(run.finished) << run.log.toStdString();
        EXPECT_EQ(run.exitCode, 1) << run.log.toStdString();
        EXPECT_TRUE(run.log.contains(c.box)) << run.log.toStdString();
        EXPECT_FALSE(run.log.contains(loginShown)) << run.log.toStdString();
        // The read-only case keeps no file; it must end with no database file at all.
        if (c.keptFile.isEmpty()) {
            EXPECT_FALSE(QFile::exists(station.databaseFile()));
        } else {
            EXPECT_TRUE(contentOf(station.path(c.keptFile)) == before) << "file changed";
        }
        // Nothing of the start-up after the database ran.
        EXPECT_FALSE(
            QSettings(station.settingsFile(), QSettings::IniFormat).contains("V1.0/CurrentPath"));
    }
}

TEST_F(StationProcessTest, DamagedUserSettingsGiveDefaults)
{
    Station station;
    ASSERT_TRUE(QDir().mkpath(station.path("database")));
    ASSERT_TRUE(QDir().mkpath(station.path("config/Corvanta")));
    // Bytes that are not INI text take the place of the settings file before the first start.
    ASSERT_TRUE(writeFile(station.settingsFile(), garbage));

    const StationRun run = station.start();
    ASSERT_TRUE(run.finished) << run.log.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(loginShown)) << run.log.toStdString();
    // The start still creates the database with its three users.
    EXPECT_EQ(rowCounts(station.databaseFile()).value("USERS"), 3);
    // The values of the start are stored despite the damage.
    EXPECT_EQ(
        QSettings(station.settingsFile(), QSettings::IniFormat).value("V1.0/SerialNumber").toInt(),
        1);
}

TEST_F(StationProcessTest, NewerReleaseEndsTheStartAfterTheHandOverOrGoesOnToTheLogin)
{
    struct Case {
        const char *name;
        bool operatorAnswersOk;
        bool listening;
        bool handOver;
    };
    const Case cases[] = {
        { "question cancelled", false, true, false },
        { "OK, updater listening", true, true, true },
        { "OK, updater never listens", true, false, false },
    };
    // The fake updater's socket needs the event loop of this process.
    platformtest::ensureApplication();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Station station;
        ASSERT_TRUE(QDir().mkpath(station.path("database")));
        // The updater folder holds only a description file and the updater program.
        ASSERT_TRUE(QDir().mkpath(station.path("updater/tmp")));
        // The program's own description beside it is missing: older than any.
        ASSERT_TRUE(writeFile(station.path("updater/tmp/update.xml"),
            "<update><version>201501011200</version></update>"));
        const QString programName
            = QStringLiteral("stationUpdater-%1.exe").arg(QCoreApplication::applicationPid());
        // The updater program is a shell script that writes a file named started. That file
        // appearing in the updater folder shows the script was run.
        ASSERT_TRUE(writeFile(
            station.path("updater/" + programName), "#!/bin/sh\necho started > started\n"));
        // The owner-execute bit lets the program launch the script.
        ASSERT_TRUE(QFile::setPermissions(station.path("updater/" + programName),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        platformtest::FakeUpdater updater;
        {
            QSettings settings(station.settingsFile(), QSettings::IniFormat);
            settings.setValue("V1.0/UpdaterProgram", programName);
            // Either the fake updater's port or platformtest::closedPort(), depending on whether
            // the case has a listener.
            settings.setValue(
                "V1.0/UpdaterPort", c.listening ? updater.port() : platformtest::closedPort());
            // The updater's own settings file, in the same config home, gives the folder the
            // updater lives in.
            QSettings updaterSettings(
                station.path("config/Corvanta/AutoUpdater.conf"), QSettings::IniFormat);
            updaterSettings.setValue("V1.0/UpdaterExePath", station.path("updater"));
        }

        const StationRun run = station.start(c.operatorAnswersOk);
        ASSERT_TRUE(run.finished) << run.log.toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
        const qsizetype question = run.log.indexOf(updateQuestionShown);
        const qsizetype login = run.log.indexOf(loginShown);
        if (c.operatorAnswersOk) {
            EXPECT_TRUE(run.log.contains("operator: OK on 更新提示")) << run.log.toStdString();
            // waitFor polls because the script may finish after the program has already exited.
            EXPECT_TRUE(platformtest::waitFor(
                [&] { return QFile::exists(station.path("updater/started")); }));
        } else {
            EXPECT_GE(question, 0) << run.log.toStdString();
            EXPECT_FALSE(QFile::exists(station.path("updater/started")));
        }
        if (c.handOver) {
            EXPECT_EQ(login, -1) << run.log.toStdString();
            EXPECT_TRUE(run.log.contains("已发送更新命令")) << run.log.toStdString();
            // ReadyUpdate is eleven bytes, so the wait ends once the whole command has arrived.
            // The next check then proves nothing more was sent.
            EXPECT_TRUE(platformtest::waitFor([&] { return updater.received.size() >= 11; }));
            EXPECT_EQ(updater.received, QByteArray("ReadyUpdate"));
        } else {
            // The login comes after the question. With OK but no listener, the start still reaches
            // the login and sends no command.
            EXPECT_GT(login, question) << run.log.toStdString();
            EXPECT_FALSE(run.log.contains("已发送更新命令")) << run.log.toStdString();
            // Allows a short time for a connection to appear. Its result is not checked; the test
            // only requires that no bytes were received.
            platformtest::waitFor([&] { return updater.connections > 0; }, 500);
            EXPECT_TRUE(updater.received.isEmpty());
        }
    }
}
