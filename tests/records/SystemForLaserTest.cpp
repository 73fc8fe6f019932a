/*
 * Drives the station login dialog SystemForLaser and the LoginThrottle that limits password
 * guessing, each over a freshly opened local database with seed accounts. SystemForLaserTest
 * resets the shared login session and the shared throttle before each test. It points the
 * throttle's clock at the fixture's now field, so a test moves time by adding to now. It also
 * swaps in a main-window factory that only counts the windows it makes. Dialog tests fill the
 * named child widgets, click login or cancel, then read labels, the finished signal, LoginSession
 * and that count. LoginThrottleTest builds its own throttle and can restart it over a reopened
 * database, so any count that survives a restart must come from the database.
 */
#include "LocalDatabaseFixture.h"

#include "foundation/UserSettings.h"
#include "records/LoginSession.h"
#include "records/LoginThrottle.h"
#include "records/SystemForLaser.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using recordstest::LocalDatabaseTest;

namespace {

// Fixture for the dialog tests; it owns the fake clock reading and the count of main windows built
// after a successful login.
class SystemForLaserTest : public LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        // An ASSERT in SetUp ends the test here, so no test runs against a database that failed to
        // open.
        ASSERT_TRUE(openFresh());
        // The session and the throttle are process-wide, so a previous test's login or failures
        // would otherwise leak into this one.
        LoginSession::reset();
        LoginThrottle::shared().reset();
        // Puts the lockout length back to the default in case an earlier test changed it on the
        // shared throttle.
        LoginThrottle::shared().setLockoutMs(LoginThrottle::DefaultLockoutMs);
        // The lambda reads now on every call, so later `now += …` lines in a test are seen by the
        // throttle at once.
        LoginThrottle::shared().setClock([this] { return now; });
        windowsCreated = 0;
        // Replaces the real main window with a bare widget, so a successful login can be seen as
        // windowsCreated going up by one.
        SystemForLaser::setMainWindowFactory([this] {
            ++windowsCreated;
            auto *window = new QWidget;
            window->setAttribute(Qt::WA_DeleteOnClose);
            return window;
        });
    }

    void TearDown() override
    {
        // The shared throttle outlives the fixture, and the clock lambda captures this, so the
        // clock is cleared before the fixture goes away.
        LoginThrottle::shared().setClock({});
        // Removes a main window left behind by a successful login so it does not carry into the
        // next test.
        if (QWidget *window = SystemForLaser::mainWindow())
            delete window;
        SystemForLaser::setMainWindowFactory({});
        LocalDatabaseTest::TearDown();
    }

    // Looks a widget up by object name and type; a miss fails the test with that name in the
    // message and returns null.
    template <typename T> static T *child(QWidget &dialog, const char *name)
    {
        T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Only fills the two fields; the caller decides whether to click login or cancel.
    static void typeLogin(SystemForLaser &dialog, const QString &name, const QString &password)
    {
        child<QLineEdit>(dialog, "le_UserName")->setText(name);
        child<QLineEdit>(dialog, "le_Password")->setText(password);
    }

    // Number of main windows the factory has built; zero means no login got through.
    int windowsCreated = 0;
    // The wall clock of the throttle, in ms since the epoch.
    qint64 now = 1'765'000'000'000;
};

// The seed accounts' password, as text for the login fields.
const QString laserSeedPassword = QString::fromLatin1(LocalDatabase::SeedPassword);

} // namespace

TEST_F(SystemForLaserTest, LooksLikeTheStationLoginDialog)
{
    SystemForLaser dialog;
    // Width and height are fixed: minimum equals maximum, so the frameless dialog cannot be
    // resized by the window system.
    EXPECT_EQ(dialog.size(), QSize(420, 288));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.windowTitle(), "车辆外廓尺寸测量系统");
    EXPECT_EQ(child<QLabel>(dialog, "lb_Title")->text(), "车辆外廓尺寸测量系统");

    QLineEdit *password = child<QLineEdit>(dialog, "le_Password");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->placeholderText(), "请输入密码");
    EXPECT_EQ(child<QLineEdit>(dialog, "le_UserName")->placeholderText(), "请输入用户名");
    EXPECT_EQ(child<QPushButton>(dialog, "btn_login")->text(), "登录");
    EXPECT_EQ(child<QPushButton>(dialog, "btn_cancel")->text(), "退出");
    EXPECT_EQ(child<QCheckBox>(dialog, "cb_LocalControl")->text(), "本地控制模式");

    // Qt reports a child as not visible while its window is hidden, so the dialog is shown first
    // to make the label checks meaningful.
    dialog.show();
    EXPECT_FALSE(child<QLabel>(dialog, "lb_UserNameError")->isVisible());
    EXPECT_FALSE(child<QLabel>(dialog, "lb_PasswordError")->isVisible());
}

TEST_F(SystemForLaserTest, ControlModeStartsFromTheStoredNetmode)
{
    // Unset, "1" and "true" give a checked local-control box; only "0" leaves it unchecked.
    const QList<QPair<QVariant, bool>> cases
        = { { QVariant(), true }, { "1", true }, { "0", false }, { "true", true } };
    for (const auto &[stored, checked] : cases) {
        // Fresh settings for each case, so the value stored by one case is not read by the next.
        recordstest::useFreshUserSettings();
        // An invalid QVariant stands for a key that was never written.
        if (stored.isValid())
            UserSettings::setValue("V1.0/Netmode", stored);
        SystemForLaser dialog;
        EXPECT_EQ(child<QCheckBox>(dialog, "cb_LocalControl")->isChecked(), checked)
            << stored.toString().toStdString();
    }
}

// An unknown user and a wrong password get the same words in the same place.
TEST_F(SystemForLaserTest, FailedLoginShowsItsLabelAndKeepsTheDialog)
{
    struct Case {
        QString name;
        QString password;
    };
    // Unknown name, wrong password, two empty fields, and 100,000-character entries.
    const Case cases[] = {
        { "nobody", laserSeedPassword },
        { "admin", "wrong" },
        { "", "" },
        { QString(100000, QChar(u'名')), QString(100000, QChar('p')) },
    };
    for (const Case &c : cases) {
        // Only the first 20 characters go into the trace, so the long case does not flood the
        // output.
        SCOPED_TRACE(c.name.left(20).toStdString());
        SystemForLaser dialog;
        dialog.show();
        // finished is emitted on accept or reject; a count of zero means the dialog stayed open.
        QSignalSpy finished(&dialog, &QDialog::finished);
        typeLogin(dialog, c.name, c.password);
        child<QPushButton>(dialog, "btn_login")->click();

        EXPECT_TRUE(child<QLabel>(dialog, "lb_PasswordError")->isVisible());
        EXPECT_EQ(child<QLabel>(dialog, "lb_PasswordError")->text(), "用户名或密码错误");
        EXPECT_FALSE(child<QLabel>(dialog, "lb_UserNameError")->isVisible());
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(finished.count(), 0);
        EXPECT_EQ(windowsCreated, 0);
        // A user id of 0 means nobody is logged in.
        EXPECT_EQ(LoginSession::userId(), 0);
    }
}

// After five failures in a row the next attempt waits, whatever is typed; the
// dialog says how long.
TEST_F(SystemForLaserTest, FiveFailuresInARowMakeTheNextAttemptWait)
{
    SystemForLaser dialog;
    dialog.show();
    QLabel *error = child<QLabel>(dialog, "lb_PasswordError");
    // Five wrong passwords in a row for the same name.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        typeLogin(dialog, "admin", "guess");
        child<QPushButton>(dialog, "btn_login")->click();
    }
    // The fifth failure starts the full wait, shown as 30 seconds.
    EXPECT_EQ(error->text(), "登录失败次数过多，请 30 秒后再试");

    // Even the right password waits.
    now += 12'500;
    // Now 12,500 ms into the wait; the correct password is typed.
    typeLogin(dialog, "admin", laserSeedPassword);
    child<QPushButton>(dialog, "btn_login")->click();
    EXPECT_EQ(LoginSession::userId(), 0);
    // 30,000 − 12,500 = 17,500 ms are left, shown rounded up as 18 seconds.
    EXPECT_EQ(error->text(), "登录失败次数过多，请 18 秒后再试");
    EXPECT_EQ(windowsCreated, 0);

    // 12,500 + 17,500 = 30,000 ms, so the wait has just run out.
    now += 17'500;
    // The fields still hold the correct password from the last attempt, so only the click is
    // needed.
    child<QPushButton>(dialog, "btn_login")->click();
    EXPECT_EQ(LoginSession::userId(), 1001);
    EXPECT_EQ(windowsCreated, 1);
    // The successful login clears the name's failure count.
    EXPECT_EQ(LoginThrottle::shared().failures("admin"), 0);
}

// A restart of the program (a new dialog over the database opened again) still
// makes the locked name wait; another name is not held up by it.
TEST_F(SystemForLaserTest, TheWaitOutlastsARestart)
{
    {
        // The inner braces destroy the first dialog before the database is reopened.
        SystemForLaser dialog;
        dialog.show();
        for (int attempt = 1; attempt <= 5; ++attempt) {
            typeLogin(dialog, "admin", "guess");
            child<QPushButton>(dialog, "btn_login")->click();
        }
    }
    // Reopening the database throws away anything held only in memory, so a lockout that remains
    // must have been read back from the database.
    reopen();
    now += 11; // the review's restart took 11 ms
    SystemForLaser dialog;
    dialog.show();
    typeLogin(dialog, "admin", laserSeedPassword);
    child<QPushButton>(dialog, "btn_login")->click();
    // 30,000 − 11 = 29,989 ms are left, which still shows as 30 seconds.
    EXPECT_EQ(LoginSession::userId(), 0);
    EXPECT_EQ(
        child<QLabel>(dialog, "lb_PasswordError")->text(), "登录失败次数过多，请 30 秒后再试");

    // Another account logs in at once; the lockout belongs to the name admin, not to the dialog.
    typeLogin(dialog, "test", laserSeedPassword);
    child<QPushButton>(dialog, "btn_login")->click();
    EXPECT_EQ(LoginSession::userId(), 1004);
}

namespace {

// Fixture with its own throttle instead of the shared one, so a test can drop and rebuild it to
// act like a program restart.
class LoginThrottleTest : public LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        ASSERT_TRUE(openFresh());
        // The throttle is built after the database is open and is given the fixture's clock
        // straight away.
        throttle = std::make_unique<LoginThrottle>();
        throttle->setClock([this] { return now; });
    }
    void TearDown() override
    {
        // The throttle is dropped before the base fixture tears the database down.
        throttle.reset();
        LocalDatabaseTest::TearDown();
    }

    // The program started again: the database opened anew, a new throttle.
    void restart()
    {
        // Order matters: the old throttle goes first, the database is reopened, then a new
        // throttle starts with nothing in memory.
        throttle.reset();
        reopen();
        throttle = std::make_unique<LoginThrottle>();
        throttle->setClock([this] { return now; });
    }

    // Records failures back to back without moving the clock.
    void fail(const QString &name, int times)
    {
        for (int i = 0; i < times; ++i)
            throttle->recordFailure(name);
    }

    qint64 now = 1'765'000'000'000;
    std::unique_ptr<LoginThrottle> throttle;
};

} // namespace

TEST_F(LoginThrottleTest, ANamesWaitOutlastsARestartAndHoldsOnlyThatName)
{
    // One short of MaxFailures: the count survives the restart but there is no wait yet.
    fail("admin", LoginThrottle::MaxFailures - 1);
    restart();
    EXPECT_EQ(throttle->failures("admin"), LoginThrottle::MaxFailures - 1);
    EXPECT_EQ(throttle->remainingMs("admin"), 0);
    fail("admin", 1);
    // The MaxFailures-th failure starts a full wait.
    EXPECT_EQ(throttle->remainingMs("admin"), LoginThrottle::DefaultLockoutMs);

    restart();
    now += 11;
    // The restart neither ends nor restarts the wait; 11 ms have passed, so 11 ms less remain.
    EXPECT_EQ(throttle->remainingMs("admin"), LoginThrottle::DefaultLockoutMs - 11);
    EXPECT_EQ(throttle->remainingMs("test"), 0);
    // Names are compared exactly, so Admin with a capital is a different name.
    EXPECT_EQ(throttle->remainingMs("Admin"), 0);

    // The wait is over; one more failure waits again, also after a restart.
    now += LoginThrottle::DefaultLockoutMs;
    // 11 + DefaultLockoutMs ms after the lockout began, the wait has run out.
    EXPECT_EQ(throttle->remainingMs("admin"), 0);
    // The count was not reset when the wait ended, so a single further failure is enough to lock
    // the name again.
    fail("admin", 1);
    restart();
    EXPECT_EQ(throttle->remainingMs("admin"), LoginThrottle::DefaultLockoutMs);

    // A success starts the name afresh.
    now += LoginThrottle::DefaultLockoutMs;
    // The success clears the count, so the next single failure counts as one and causes no wait.
    throttle->recordSuccess("admin");
    fail("admin", 1);
    EXPECT_EQ(throttle->remainingMs("admin"), 0);
    EXPECT_EQ(throttle->failures("admin"), 1);
}

// Guessing over many names, each fewer than five times, holds up the whole
// station after twenty failures in a row, across a restart too.
TEST_F(LoginThrottleTest, FailuresWithAnyNamesMakeTheWholeStationWait)
{
    // StationMaxFailures − 1 failures spread over seven names; with a station limit of twenty that
    // is at most three failures per name.
    for (int i = 0; i < LoginThrottle::StationMaxFailures - 1; ++i)
        fail(QStringLiteral("name%1").arg(i % 7), 1);
    // No single name has reached MaxFailures yet.
    EXPECT_EQ(throttle->remainingMs("admin"), 0);
    EXPECT_EQ(throttle->stationFailures(), LoginThrottle::StationMaxFailures - 1);
    // A name not used before brings the station count to its limit.
    fail("someone else", 1);
    restart();
    // After the restart every name waits, including one that was never typed.
    for (const char *name : { "admin", "test", "name1", "never typed" })
        EXPECT_EQ(throttle->remainingMs(name), LoginThrottle::DefaultLockoutMs) << name;

    // After the wait the station's next failure waits again; a success ends that.
    now += LoginThrottle::DefaultLockoutMs;
    EXPECT_EQ(throttle->remainingMs("admin"), 0);
    // The station count was not reset when its wait ended, so one more failure locks the station
    // again.
    fail("name1", 1);
    EXPECT_EQ(throttle->remainingMs("admin"), LoginThrottle::DefaultLockoutMs);
    now += LoginThrottle::DefaultLockoutMs;
    // A success with any name clears the station count.
    throttle->recordSuccess("test");
    EXPECT_EQ(throttle->stationFailures(), 0);
    fail("name1", 1);
    // A single failure after that success causes no wait.
    EXPECT_EQ(throttle->remainingMs("admin"), 0);
}

TEST_F(LoginThrottleTest, TheCountsStayBoundedAndHoldNoTypedName)
{
    // Hundreds of names: at most MaxTrackedNames of them are kept.
    for (int i = 0; i < 400; ++i) {
        // Each name fails only once, so 400 distinct names are recorded.
        fail(QStringLiteral("guess-%1").arg(i), 1);
        now += LoginThrottle::DefaultLockoutMs; // past each station wait
    }
    // Rows with scope 1 are the per-name counts.
    QSqlQuery rows("SELECT COUNT(*) FROM LOGIN_THROTTLE WHERE scope = 1");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), LoginThrottle::MaxTrackedNames);
    // The most recent are the ones kept.
    EXPECT_EQ(throttle->failures("guess-399"), 1);
    // The oldest name was pushed out to keep the count bounded.
    EXPECT_EQ(throttle->failures("guess-0"), 0);

    // Neither a name nor a password typed into the name field is stored.
    fail("Secret-Pa55word", 1);
    // Every stored key is checked, whichever scope it belongs to.
    QSqlQuery keys("SELECT namekey FROM LOGIN_THROTTLE");
    while (keys.next()) {
        EXPECT_FALSE(keys.value(0).toString().contains("Secret"));
        EXPECT_FALSE(keys.value(0).toString().contains("guess"));
    }

    // A name last failed more than a day ago is forgotten.
    now += LoginThrottle::ForgetAfterMs + 1;
    // Recording a failure long after the others leaves only the new name's row.
    fail("fresh", 1);
    QSqlQuery left("SELECT COUNT(*) FROM LOGIN_THROTTLE WHERE scope = 1");
    ASSERT_TRUE(left.next());
    EXPECT_EQ(left.value(0).toInt(), 1);
}

TEST_F(LoginThrottleTest, AClockSetBackDoesNotLengthenTheWait)
{
    fail("admin", LoginThrottle::MaxFailures);
    // The clock is moved back one hour, 3,600,000 ms, after the lockout began.
    now -= 3'600'000;
    // The remaining wait is capped at the full lockout; it does not grow by the hour the clock
    // moved back.
    EXPECT_EQ(throttle->remainingMs("admin"), LoginThrottle::DefaultLockoutMs);
    now += LoginThrottle::DefaultLockoutMs;
    // One lockout length after the moved-back reading is enough to end the wait, although that
    // moment is still an hour short of the failure time plus the lockout.
    EXPECT_EQ(throttle->remainingMs("admin"), 0);
    // Without a database nothing is counted and nothing waits.
    LocalDatabase::close();
    // A throttle built while no database is open.
    LoginThrottle none;
    EXPECT_EQ(none.remainingMs("admin"), 0);
    none.recordFailure("admin");
    EXPECT_EQ(none.failures("admin"), 0);
}

TEST_F(SystemForLaserTest, SuccessfulLoginOpensTheMainWindow)
{
    // Runs once with remote control and once with local control.
    for (const bool local : { false, true }) {
        SCOPED_TRACE(local ? "local control" : "remote control");
        // The previous iteration logged in, so the session is cleared first.
        LoginSession::reset();
        SystemForLaser dialog;
        dialog.show();
        QSignalSpy finished(&dialog, &QDialog::finished);
        // Setting the box after construction overrides whatever Netmode value was stored.
        child<QCheckBox>(dialog, "cb_LocalControl")->setChecked(local);

        // An earlier failure's label goes away with the successful login.
        typeLogin(dialog, "test", "wrong");
        // One failure for test, well short of a lockout, so it only shows the error label.
        child<QPushButton>(dialog, "btn_login")->click();
        typeLogin(dialog, "test", laserSeedPassword);
        child<QPushButton>(dialog, "btn_login")->click();

        EXPECT_FALSE(child<QLabel>(dialog, "lb_PasswordError")->isVisible());
        EXPECT_FALSE(dialog.isVisible());
        ASSERT_EQ(finished.count(), 1);
        // The first argument of the finished signal is the dialog's result code.
        EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));

        // The factory's window is shown; the test deletes it so the next iteration starts without
        // one.
        ASSERT_NE(SystemForLaser::mainWindow(), nullptr);
        EXPECT_TRUE(SystemForLaser::mainWindow()->isVisible());
        delete SystemForLaser::mainWindow();

        // The session holds the seed account test.
        EXPECT_EQ(LoginSession::userId(), 1004);
        EXPECT_EQ(LoginSession::userName(), "test");
        EXPECT_EQ(LoginSession::role(), "用户");
        EXPECT_EQ(LoginSession::isRemoteControl(), !local);
        // The chosen mode is written back: "1" for local and "0" for remote, the values the dialog
        // reads when it starts.
        EXPECT_EQ(UserSettings::value("V1.0/Netmode").toString(), local ? "1" : "0");
    }
    // One main window for each of the two successful logins.
    EXPECT_EQ(windowsCreated, 2);
}

TEST_F(SystemForLaserTest, CancelRejectsWithoutLoggingIn)
{
    SystemForLaser dialog;
    dialog.show();
    QSignalSpy finished(&dialog, &QDialog::finished);
    typeLogin(dialog, "admin", laserSeedPassword);
    // Correct credentials are typed, but cancel never tries them.
    child<QPushButton>(dialog, "btn_cancel")->click();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    EXPECT_EQ(windowsCreated, 0);
    EXPECT_EQ(LoginSession::userId(), 0);
}

// borderAt is static and works on a position and a size, so no fixture or shown dialog is needed.
TEST(SystemForLaserBorderTest, ReportsABandEighteenToTwentyTwoPixelsInside)
{
    const QSize size(420, 288);
    struct Case {
        QPoint pos;
        Qt::Edges edges;
    };
    // The last pixel column is 419, so x = 399 is 20 pixels in from the right; the corner cases
    // report both edges. (20, 5) lies inside the left band's x range but above the top band, so it
    // counts as no edge.
    const Case cases[] = {
        { { 200, 140 }, {} },
        { { 0, 140 }, {} },
        { { 17, 140 }, {} },
        { { 18, 140 }, Qt::LeftEdge },
        { { 22, 140 }, Qt::LeftEdge },
        { { 23, 140 }, {} },
        { { 419 - 20, 140 }, Qt::RightEdge },
        { { 200, 20 }, Qt::TopEdge },
        { { 200, 287 - 18 }, Qt::BottomEdge },
        { { 20, 20 }, Qt::LeftEdge | Qt::TopEdge },
        { { 419 - 19, 287 - 21 }, Qt::RightEdge | Qt::BottomEdge },
        { { 20, 5 }, {} },
        { { -5, -5 }, {} },
        { { 1000, 1000 }, {} },
    };
    for (const Case &c : cases)
        EXPECT_EQ(SystemForLaser::borderAt(c.pos, size), c.edges) << c.pos.x() << "," << c.pos.y();
}

TEST_F(SystemForLaserTest, DraggingAFreeSpotMovesTheDialog)
{
    SystemForLaser dialog;
    dialog.move(100, 100);
    dialog.show();
    // Left margin beside the form: no child there and outside the border band.
    const QPoint local(5, 200);
    // With no child under the point, the press goes to the dialog itself.
    ASSERT_EQ(dialog.childAt(local), nullptr);
    const QPoint start = dialog.pos();

    // Builds a mouse event at a local position with its matching global position and sends it
    // straight to the dialog.
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(
            type, at, dialog.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &event);
    };
    send(QEvent::MouseButtonPress, local, Qt::LeftButton);
    send(QEvent::MouseMove, local + QPoint(30, 40), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, local + QPoint(30, 40), Qt::NoButton);
    // The dialog moved by the drag's offset, (30, 40).
    EXPECT_EQ(dialog.pos(), start + QPoint(30, 40));

    // Without a pressed button nothing moves.
    send(QEvent::MouseMove, local + QPoint(90, 90), Qt::NoButton);
    // A move with no button held leaves the dialog where the drag put it.
    EXPECT_EQ(dialog.pos(), start + QPoint(30, 40));
}
