/*
 * Tests that an ordinary user can reach no administrator page or action, and that closed panels
 * stay hidden. StationState snapshots the user settings store, the station file and three database
 * tables, so the state before and after the user's actions can be compared byte for byte.
 * openAsUser signs in as an ordinary user before the window is built, and tabThrough walks the
 * focus chain while checking that it never lands on an administrator page. The tests drive the
 * window by keyboard, through its slot meta-data and through the user page's form.
 */
#include "StationWindowFixture.h"

#include "foundation/StationSettings.h"

#include <QFile>
#include <QMetaMethod>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace stationtest;

namespace {

// What an administrator action could change: both stores and the tables of
// accounts, station identity and calibration parameters.
struct StationState {
    QByteArray userStore;
    QByteArray stationFile;
    QStringList rows;

    // A file that cannot be opened reads as the marker "(none)", so a store that is absent both
    // before and after compares equal, while one created in between shows up as a difference.
    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    static StationState take()
    {
        StationState s;
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Corvanta", "Gantrix");
        // sync() runs first so that changes still held in memory are written to the file before
        // its bytes are read.
        store.sync();
        s.userStore = fileBytes(store.fileName());
        s.stationFile = fileBytes(StationSettings::defaultPath());
        // Rows come from the default database connection, each as "TABLE:value|value|…" in query
        // order; the lists are compared whole, so an added, removed or reordered row counts as a
        // change.
        for (const char *table : { "USERS", "SETTING", "CaliParameter" }) {
            QSqlQuery query(QStringLiteral("select * from %1").arg(QLatin1String(table)));
            while (query.next()) {
                QStringList values;
                for (int i = 0; i < query.record().count(); ++i)
                    values << query.value(i).toString();
                s.rows << QLatin1String(table) + u':' + values.join(u'|');
            }
        }
        return s;
    }
};

class AdminAccessTest : public StationWindowTest
{
public:
    NoFramMain &openAsUser()
    {
        // Signing in as user 1005 with the user role happens before open(), so the window is built
        // for an ordinary user; the window is activated so that the later key clicks reach the
        // focused widget.
        LoginSession::signIn(1005, "testg", LoginSession::userRole());
        NoFramMain &w = open();
        QApplication::setActiveWindow(&w);
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }

    QList<QWidget *> adminPages() const
    {
        return { child<QWidget>("widget_Users"), child<QWidget>("widget_SystemSetting"),
            child<QWidget>("widget_Calibration") };
    }

    // True when the widget is one of the three administrator pages or lies inside one; a null
    // widget gives false.
    bool onAdminPage(QWidget *widget) const
    {
        for (QWidget *page : adminPages()) {
            if (widget && (widget == page || page->isAncestorOf(widget)))
                return true;
        }
        return false;
    }

    // Presses Tab (and Space, and types) through the window; the widgets focus reached.
    QSet<QWidget *> tabThrough(int presses)
    {
        QSet<QWidget *> reached;
        for (int i = 0; i < presses; ++i) {
            QWidget *focus = QApplication::focusWidget();
            // Tab goes to the widget that holds focus, or to the window when nothing does; focus
            // is read again after the click so the set records where it moved.
            QTest::keyClick(focus ? focus : window.get(), Qt::Key_Tab);
            focus = QApplication::focusWidget();
            reached.insert(focus);
            EXPECT_FALSE(onAdminPage(focus)) << focus->objectName().toStdString();
        }
        return reached;
    }
};

} // namespace

TEST_F(AdminAccessTest, ClosedPanelsAreHiddenAndShownOnlyWhileTheySlideIn)
{
    NoFramMain &w = open();
    for (const char *name : { "widget_Users", "widget_SystemSetting", "widget_Calibration",
             "widget_ReportQuery", "widget_PrintPreview", "widget_ChangeUser" })
        EXPECT_TRUE(child<QWidget>(name)->isHidden()) << name;
    // The first toggle shows the panel at once; the second starts the slide out, so the test waits
    // for the hide and the panel must end at the PanelHidden geometry.
    w.widgetSystemSettingInOut();
    EXPECT_TRUE(child<QWidget>("widget_SystemSetting")->isVisible());
    w.widgetSystemSettingInOut();
    EXPECT_TRUE(waitFor([&] { return child<QWidget>("widget_SystemSetting")->isHidden(); }));
    EXPECT_EQ(child<QWidget>("widget_SystemSetting")->geometry(), NoFramMain::PanelHidden);

    // Escape hides what it closes.
    w.widgetCalibrationInOut();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return child<QWidget>("widget_Calibration")->isHidden(); }));
}

TEST_F(AdminAccessTest, TheKeyboardOfAnOrdinaryUserNeverReachesAnAdministratorWidget)
{
    NoFramMain &w = openAsUser();
    child<QWidget>("le_Serialnumber")->setFocus();
    const StationState before = StationState::take();
    // 300 presses go round the focus chain more than once; more than ten distinct widgets shows
    // that the walk really moved.
    const QSet<QWidget *> reached = tabThrough(300);
    EXPECT_GT(reached.size(), 10); // the walk went round the window

    // The administrator buttons, pressed with Space, open the change-user panel.
    for (const char *button : { "tb_UserManagement", "tb_SystemSetting", "tb_Aid" }) {
        child<QWidget>(button)->setFocus();
        // Space on an administrator button must open the change-user panel, not the page; Tab,
        // typing and Escape inside that panel must still leave every page hidden, the user
        // unchanged and the stored state identical.
        QTest::keyClick(child<QWidget>(button), Qt::Key_Space);
        EXPECT_TRUE(w.isPanelOpen(NoFramMain::ChangeUser));
        tabThrough(60);
        QTest::keyClicks(QApplication::focusWidget(), "6.6.6.6");
        QTest::keyClick(&w, Qt::Key_Escape);
    }
    for (QWidget *page : adminPages())
        EXPECT_TRUE(page->isHidden()) << page->objectName().toStdString();
    EXPECT_EQ(LoginSession::userName(), "testg");
    const StationState after = StationState::take();
    EXPECT_EQ(after.userStore, before.userStore);
    EXPECT_EQ(after.stationFile, before.stationFile);
    EXPECT_EQ(after.rows, before.rows);
}

// Every settings and calibration slot, called directly by an ordinary user,
// stores nothing and applies nothing.
TEST_F(AdminAccessTest, AdministratorActionsCalledByAnOrdinaryUserChangeNothing)
{
    NoFramMain &w = openAsUser();
    BoxWatcher boxes(QMessageBox::Ok);
    const StationState before = StationState::take();
    const bool fender = w.measureFender();
    const bool autoCheck = w.isAutoCheck();
    const QString commandFolder = w.commandFilePath();
    const unsigned cmlPort = w.cmlPort();

    int called = 0;
    const QMetaObject *meta = w.metaObject();
    // Starting at methodOffset limits the loop to the methods that the window's own class adds,
    // leaving out those inherited from its base classes.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QByteArray name = method.name();
        const bool settingsSlot = method.methodType() == QMetaMethod::Slot
            && (name.startsWith("set") || name.startsWith("Set") || name.endsWith("NetChecked"));
        if (!settingsSlot)
            continue;
        SCOPED_TRACE(name.constData());
        bool ok = false;
        // Arguments follow the first parameter's type: a lone string gets an address-like text, a
        // string followed by more parameters gets a name and "1", an int gets a negative value,
        // and a bool is sent true and then false. Any other signature leaves ok false and fails
        // the expectation.
        if (method.parameterCount() == 0)
            ok = method.invoke(&w, Qt::DirectConnection);
        else if (method.parameterType(0) == QMetaType::QString && method.parameterCount() == 1)
            ok = method.invoke(&w, Qt::DirectConnection, Q_ARG(QString, "6.6.6.6"));
        else if (method.parameterType(0) == QMetaType::QString)
            ok = method.invoke(
                &w, Qt::DirectConnection, Q_ARG(QString, "RoleCheck"), Q_ARG(QString, "1"));
        else if (method.parameterType(0) == QMetaType::Int)
            ok = method.invoke(&w, Qt::DirectConnection, Q_ARG(int, -1650));
        else if (method.parameterType(0) == QMetaType::Bool) {
            ok = method.invoke(&w, Qt::DirectConnection, Q_ARG(bool, true))
                && method.invoke(&w, Qt::DirectConnection, Q_ARG(bool, false));
        }
        EXPECT_TRUE(ok);
        ++called;
    }
    // Guards the name filter: the loop proves little unless more than 60 slots matched.
    EXPECT_GT(called, 60);

    // The user page's add, modify and delete.
    auto *users = child<QWidget>("widget_Users");
    const auto form = [&](const char *name) {
        return users->findChild<QLineEdit *>(QString::fromLatin1(name));
    };
    // Fills the user form with an operation index and an id and calls the submit slot directly;
    // the calls use a new id, the signed-in user's own id 1005, and 1002.
    const auto submit = [&](int operation, const QString &id) {
        users->findChild<QComboBox *>("combox_select")->setCurrentIndex(operation);
        form("edit_id")->setText(id);
        form("edit_name")->setText("intruder");
        form("edit_pwd")->setText("x");
        form("edit_pwdconfirm")->setText("x");
        users->findChild<QComboBox *>("combox_permission")->setCurrentIndex(1);
        QMetaObject::invokeMethod(users, "userinfosubmit", Qt::DirectConnection);
    };
    submit(0, "4242");
    submit(2, "1005");
    submit(1, "1002");

    const StationState after = StationState::take();
    EXPECT_EQ(after.userStore, before.userStore);
    EXPECT_EQ(after.stationFile, before.stationFile);
    EXPECT_EQ(after.rows, before.rows);
    EXPECT_EQ(w.measureFender(), fender);
    EXPECT_EQ(w.isAutoCheck(), autoCheck);
    EXPECT_EQ(w.commandFilePath(), commandFolder);
    EXPECT_EQ(w.cmlPort(), cmlPort);
    // No slot may have created a weighing unit, and the watcher set up at the start must hold no
    // message boxes.
    EXPECT_EQ(w.weighingUnit(), nullptr);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(AdminAccessTest, ChangingToAnOrdinaryUserClosesTheAdministratorPages)
{
    NoFramMain &w = open();
    w.widgetSystemSettingInOut();
    ASSERT_TRUE(w.isPanelOpen(NoFramMain::SystemSetting));
    // The change-user panel is reachable by its own fields while a page is open.
    auto *name = child<QLineEdit>("le_ChangeUserName");
    auto *password = child<QLineEdit>("le_ChangeUserPassword");
    name->setText("test");
    password->setText(QString::fromLatin1(LocalDatabase::SeedPassword));
    // Logs in as "test" with the seed password through the change-user panel while the settings
    // page is open; once the session stops being an administrator, the page must close and finish
    // sliding out.
    w.ChangeUserLogin();
    ASSERT_FALSE(LoginSession::isAdministrator());
    EXPECT_FALSE(w.isPanelOpen(NoFramMain::SystemSetting));
    EXPECT_TRUE(waitFor([&] { return child<QWidget>("widget_SystemSetting")->isHidden(); }));
}
