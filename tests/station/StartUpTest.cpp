/*
 * Tests for StartUp::run and its default steps. StartUpTest injects steps that only append their
 * name to calls and return fixed results, so each test can check which steps ran, in what order,
 * and which exit code came back. Other tests cover the setup done by prepareApplication, the real
 * login dialog and main window (through DefaultStartUpTest and a fresh local database), file
 * permissions tightened at start, and station-file edits logged between runs. Tests that touch
 * files switch the working folder to a temporary station folder and set it back at their end.
 */
#include "records/LocalDatabaseFixture.h"

#include "foundation/StationSettings.h"
#include "foundation/UserSettings.h"
#include "records/DailySerialCounter.h"
#include "records/EventCounters.h"
#include "records/EventLog.h"
#include "records/LoginSession.h"
#include "records/SecretFiles.h"
#include "records/SystemForLaser.h"
#include "station/NoFramMain.h"
#include "station/StartUp.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaType>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class StartUpTest : public ::testing::Test
{
protected:
    // Each test starts from empty user settings. The serial counter is set to 1 so that a value
    // restored from settings (8 below) can be told apart from it.
    void SetUp() override
    {
        recordstest::ensureApplication();
        recordstest::useFreshUserSettings();
        DailySerialCounter::set(1);
    }

    // Steps that record their calls.
    StartUp::Steps recordingSteps(
        bool databaseOpens, bool handOver, int loginResult, int loopResult)
    {
        StartUp::Steps steps;
        // The flags are captured by value, so the lambdas stay valid after recordingSteps returns;
        // this is captured for calls.
        steps.openDatabase = [=, this] {
            calls << "database";
            return databaseOpens;
        };
        steps.updateHandOver = [=, this] {
            calls << "update";
            // The counter and the program folder are settled before the check.
            EXPECT_FALSE(UserSettings::value("V1.0/CurrentPath").toString().isEmpty());
            return handOver;
        };
        steps.login = [=, this] {
            calls << "login";
            return loginResult;
        };
        steps.eventLoop = [=, this] {
            calls << "loop";
            return loopResult;
        };
        // Zero delay, so a case that hands over does not wait.
        steps.handOverDelayMs = 0;
        return steps;
    }

    // Step names in the order the steps were called; cleared before each case.
    QStringList calls;
};

// A fixed date is passed to run, so the outcome does not depend on the clock.
const QDate startUpToday(2024, 3, 15);

} // namespace

TEST_F(StartUpTest, RunsTheStepsInOrderAndStopsWhereTheyTellIt)
{
    struct Case {
        const char *name;
        bool databaseOpens;
        bool handOver;
        int loginResult;
        int exitCode;
        QStringList calls;
    };
    // The loop result is always 42, so an exit code of 42 can only mean the loop ran. A failed
    // database gives 1. A hand-over or a cancelled login gives 0, and the later steps are skipped.
    const Case cases[] = {
        { "database fails", false, false, 1, 1, { "database" } },
        { "update hand-over", true, true, 1, 0, { "database", "update" } },
        { "login cancelled", true, false, 0, 0, { "database", "update", "login" } },
        { "login accepted", true, false, 1, 42, { "database", "update", "login", "loop" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are reset per case, so the CurrentDate check sees only this run's writes.
        recordstest::useFreshUserSettings();
        calls.clear();
        EXPECT_EQ(StartUp::run(
                      recordingSteps(c.databaseOpens, c.handOver, c.loginResult, 42), startUpToday),
            c.exitCode);
        EXPECT_EQ(calls, c.calls);
        // Nothing is stored when the database does not open.
        EXPECT_EQ(UserSettings::value("V1.0/CurrentDate").isValid(), c.databaseOpens);
    }
}

TEST_F(StartUpTest, RestoresTheCounterAndRecordsTheProgramFolder)
{
    // The stored date equals today, so run takes the counter from the saved 8 rather than keeping
    // 1.
    UserSettings::setValue("V1.0/CurrentDate", startUpToday);
    UserSettings::setValue("V1.0/SerialNumber", 8);

    EXPECT_EQ(StartUp::run(recordingSteps(true, false, 0, 0), startUpToday), 0);
    EXPECT_EQ(DailySerialCounter::value(), 8);
    EXPECT_EQ(
        UserSettings::value("V1.0/CurrentPath").toString(), QCoreApplication::applicationDirPath());
}

TEST_F(StartUpTest, MissingStepsEndTheStartQuietly)
{
    // With no steps at all, the missing database step counts as a failure (exit 1). With only the
    // database step, the other missing steps are skipped and the start ends with 0.
    EXPECT_EQ(StartUp::run(StartUp::Steps {}, startUpToday), 1);
    StartUp::Steps onlyDatabase;
    onlyDatabase.openDatabase = [] { return true; };
    EXPECT_EQ(StartUp::run(onlyDatabase, startUpToday), 0);
}

TEST_F(StartUpTest, DialogButtonsSpeakChinese)
{
    StartUp::prepareApplication();
    QMessageBox box(QMessageBox::Question, "请确认", "?",
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    // Yes and No are checked only by prefix, so any text after the word is accepted.
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QString::fromUtf8("是")))
        << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QString::fromUtf8("否")));
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString::fromUtf8("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("取消"));
}

TEST_F(StartUpTest, PrepareRegistersTheQueuedStringType)
{
    StartUp::prepareApplication();
    // The lookup by name succeeds only once the type is registered under that name. The comparison
    // checks that it is the same std::string type.
    const QMetaType type = QMetaType::fromName("std::string");
    ASSERT_TRUE(type.isValid());
    EXPECT_EQ(type, QMetaType::fromType<std::string>());
}

namespace {

// The operator fills in the login dialog as soon as it is up. Whatever
// happens, no modal dialog is left open to block the test.
void logInWhenShown(const QString &name, const QString &password)
{
    // A zero timer fires on the next event-loop pass, which happens inside the modal dialog opened
    // by login(), so the dialog is visible by then.
    QTimer::singleShot(0, [=] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<SystemForLaser *>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            dialog->findChild<QLineEdit *>("le_UserName")->setText(name);
            dialog->findChild<QLineEdit *>("le_Password")->setText(password);
            dialog->findChild<QPushButton *>("btn_login")->click();
            // A failed login leaves the dialog open; rejecting it lets login() return.
            if (dialog->isVisible())
                dialog->reject();
            return;
        }
        ADD_FAILURE() << "no login dialog shown";
        // Without a login dialog, any other modal is closed so the test cannot hang.
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
}

class DefaultStartUpTest : public recordstest::LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        // A fresh database per test, and no sign-in carried over from an earlier test.
        LocalDatabaseTest::SetUp();
        ASSERT_TRUE(openFresh());
        LoginSession::reset();
    }

    void TearDown() override
    {
        // Deletes any main window a test left behind, and clears the factory set by the default
        // steps.
        delete SystemForLaser::mainWindow();
        SystemForLaser::setMainWindowFactory({});
        LocalDatabaseTest::TearDown();
    }
};

} // namespace

TEST_F(DefaultStartUpTest, AcceptedLoginOpensTheMainWindowAndTheLoopEndsWithIt)
{
    const StartUp::Steps steps = StartUp::defaultSteps();
    // No updater is configured in fresh settings: no question, no hand-over.
    EXPECT_FALSE(steps.updateHandOver());

    // An unknown account is rejected, and no main window is created.
    logInWhenShown("nobody", "x");
    EXPECT_EQ(steps.login(), int(QDialog::Rejected));
    EXPECT_EQ(SystemForLaser::mainWindow(), nullptr);

    // The seeded account with its seed password is accepted and opens the main window.
    logInWhenShown("testg", QString::fromLatin1(LocalDatabase::SeedPassword));
    ASSERT_EQ(steps.login(), int(QDialog::Accepted));
    // QPointer becomes null once the window is deleted, which is checked after the loop.
    QPointer<QWidget> window = SystemForLaser::mainWindow();
    auto *main = qobject_cast<NoFramMain *>(window.data());
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->operatorName(), "testg");
    EXPECT_EQ(main->findChild<QLineEdit *>("le_surveyor")->text(), "testg");
    EXPECT_NE(main->findChild<QLabel *>("lb_InfoLabel"), nullptr);

    // The window asks before the operator leaves; the answer is yes.
    QTimer answer;
    // Every 10 ms the timer clicks Yes on any visible message box that has one, answering the
    // leave question.
    QObject::connect(&answer, &QTimer::timeout, [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (box && box->isVisible() && box->button(QMessageBox::Yes))
                box->button(QMessageBox::Yes)->click();
        }
    });
    answer.start(10);
    // Closing the window ends the loop; a window left open elsewhere would
    // keep it running, so that ends it with a failure code instead.
    QTimer::singleShot(0, main, [main] {
        main->close();
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible())
                QCoreApplication::exit(-1);
        }
    });
    EXPECT_EQ(steps.eventLoop(), 0);
    // The window deletes itself on close through a deferred delete. Sending the pending deferred
    // deletes here destroys it, so the pointer can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(DefaultStartUpTest, MainWindowShowsOddNamesAsPlainText)
{
    // One name that contains markup and one 5000 characters long.
    for (const QString &name : { QString("<b>admin</b>"), QString(5000, QChar(u'名')) }) {
        // createMainWindow reads the operator's name from the current session.
        LoginSession::signIn(1, name, LoginSession::userRole());
        // The window has no parent, so unique_ptr owns it and deletes it at the end of each
        // iteration.
        std::unique_ptr<QWidget> window(StartUp::createMainWindow());
        EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
        EXPECT_EQ(window->parent(), nullptr);
        // A line edit shows text as typed, never as markup.
        auto *field = window->findChild<QLineEdit *>("le_surveyor");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), name);
    }
}

namespace {

unsigned modeOf(const QString &path)
{
    // Zero-initialised, so a failed stat yields mode 0 as well as a test failure.
    struct stat status {
    };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    // Keeps the permission bits, including setuid, setgid and sticky, and drops the file-type
    // bits.
    return unsigned(status.st_mode & 07777);
}

void setMode(const QString &path, unsigned mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

} // namespace

// Files left readable by everyone (an older database, a station file copied
// into place, an older user store) are owner-only once the station has started,
// and the database still opens. What is already owner-only is not touched.
TEST_F(StartUpTest, SecretFilesAreMadeOwnerOnlyAtStartUp)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath("database"));
    ASSERT_TRUE(QDir(root.path()).mkpath("station"));
    const QString previousFolder = QDir::currentPath();
    // The default secret-file list is expected to find these files from the working folder.
    QDir::setCurrent(root.filePath("station"));

    const QString database = root.filePath("database/database.db");
    const QString stationFile = root.filePath("station/VUD4odorOreruv.ini");
    // Creates the database file, then closes it so that run opens it again itself.
    ASSERT_TRUE(LocalDatabase::open(database, {}));
    LocalDatabase::close();
    QFile ini(stationFile);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[ResultDB]\r\nPassword=line-secret\r\n");
    ini.close();
    // Writing a setting ensures the user store exists on disk before its mode is changed.
    UserSettings::setValue("V1.0/WebKey", "platform-secret");
    const QString userStore = UserSettings::filePath();

    struct Case {
        QString path;
        unsigned before;
        unsigned after;
    };
    // Each file starts readable by group or others and must end at owner read/write only.
    const Case cases[] = {
        { database, 0644, 0600 },
        { stationFile, 0666, 0600 },
        { userStore, 0640, 0600 },
    };
    for (const Case &c : cases)
        setMode(c.path, c.before);

    StartUp::Steps steps = recordingSteps(true, false, 0, 0);
    // Only the secret-file step is real; the database step opens the actual local database.
    steps.secretFiles = StartUp::defaultSteps().secretFiles;
    steps.openDatabase = [this] {
        calls << "database";
        return openLocalDatabase();
    };
    EXPECT_EQ(StartUp::run(steps, startUpToday), 0);
    // The login step returns 0, so the loop never runs.
    EXPECT_EQ(calls, QStringList({ "database", "update", "login" }));
    for (const Case &c : cases)
        EXPECT_EQ(modeOf(c.path), c.after) << c.path.toStdString();
    // The database was opened as it was, accounts and all.
    QSqlQuery accounts("SELECT COUNT(*) FROM USERS");
    ASSERT_TRUE(accounts.next());
    // The accounts present before the modes changed are still readable.
    EXPECT_EQ(accounts.value(0).toInt(), 3);
    LocalDatabase::close();

    // The owner's own bits stay; a second start has nothing to change.
    setMode(stationFile, 0744);
    EXPECT_EQ(SecretFiles::protect(steps.secretFiles), 1);
    EXPECT_EQ(modeOf(stationFile), 0700u);
    EXPECT_EQ(SecretFiles::protect(steps.secretFiles), 0);

    // Another user's file is that user's to mend: reported, left as it is.
    if (::geteuid() == 0) {
        setMode(stationFile, 0644);
        ASSERT_EQ(::chown(QFile::encodeName(stationFile).constData(), 65534, 65534), 0);
        EXPECT_EQ(SecretFiles::protect(steps.secretFiles), 0);
        EXPECT_EQ(modeOf(stationFile), 0644u);
    }
    QDir::setCurrent(previousFolder);
}

// The station file edited while the program was stopped: the next start logs
// each legally relevant difference as an outside change, and the first start
// only recorded the values it found.
TEST_F(StartUpTest, AStationFileEditedWhileStoppedIsLoggedAsAnOutsideChange)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath("database"));
    ASSERT_TRUE(QDir(root.path()).mkpath("station"));
    const QString previousFolder = QDir::currentPath();
    QDir::setCurrent(root.filePath("station"));
    // Two values exist before the first start. That start writes one baseline entry for each and
    // counts no change.
    ASSERT_TRUE(StationSettings::setValue("Calibration/OffsetLeft", "-1700"));
    ASSERT_TRUE(StationSettings::setValue("TCP/IPLeft", "127.0.0.3"));

    StartUp::Steps steps = recordingSteps(true, false, 0, 0);
    steps.openDatabase = [] { return openLocalDatabase(); };
    EXPECT_EQ(StartUp::run(steps, startUpToday), 0);
    QList<EventLog::Entry> entries = EventLog::entries(QSqlDatabase::database());
    ASSERT_EQ(entries.size(), 2);
    for (const EventLog::Entry &e : entries)
        EXPECT_EQ(e.user, EventLog::BaselineUser);
    EXPECT_EQ(EventCounters::current(), (EventCounters { 0, 0 }));
    LocalDatabase::close();

    // Edited with a text editor while the station was stopped.
    ASSERT_TRUE(StationSettings::setValue("Calibration/OffsetLeft", "-1650"));
    EXPECT_EQ(StartUp::run(steps, startUpToday), 0);
    entries = EventLog::entries(QSqlDatabase::database());
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[2].user, EventLog::OutsideUser);
    EXPECT_EQ(entries[2].parameter, "Calibration/OffsetLeft");
    EXPECT_EQ(entries[2].oldValue, "-1700");
    EXPECT_EQ(entries[2].newValue, "-1650");
    EXPECT_EQ(EventCounters::current(), (EventCounters { 1, 0 }));
    LocalDatabase::close();

    // Nothing changed: nothing logged.
    EXPECT_EQ(StartUp::run(steps, startUpToday), 0);
    EXPECT_EQ(EventLog::entries(QSqlDatabase::database()).size(), 3);
    // verify returns an empty list, meaning it finds nothing wrong in the log after three starts.
    EXPECT_TRUE(EventLog::verify(QSqlDatabase::database()).isEmpty());
    LocalDatabase::close();
    QDir::setCurrent(previousFolder);
}
