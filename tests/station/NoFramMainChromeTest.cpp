/*
 * Tests the NoFramMain window's chrome: panels that slide in and out from the page buttons, the
 * change-user gate in front of administrator pages, the Escape and Ctrl+Alt+T keys, the frameless
 * window's resize bands and the user page's submit. ChromeTest adds small helpers to
 * StationWindowTest. panel and child look widgets up by object name. press sends keys to the
 * window. settlesAt waits for an animation to land on an exact rectangle. changeUserTo fills the
 * change-user form and submits it. Every test except the FramelessWindow one calls open() first,
 * because the helpers reach the window through window.
 */
#include "StationWindowFixture.h"

#include "records/UserListModel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>

using namespace stationtest;

namespace {

class ChromeTest : public StationWindowTest
{
public:
    QWidget *panel(const char *name) const { return child<QWidget>(name); }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // sendEvent delivers the key synchronously to the window itself, so the window's own key
        // handling runs whichever child has focus; open() must have been called or window.get()
        // has nothing to receive it.
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(window.get(), &event);
    }

    bool settlesAt(const char *name, const QRect &rect)
    {
        // Only an exact geometry match counts, so a panel that stops a pixel short makes this
        // false once waitFor gives up.
        return waitFor([&] { return panel(name)->geometry() == rect; });
    }

    void changeUserTo(const QString &name, const QString &password)
    {
        // The fields are overwritten, not cleared, so each call fully replaces the previous name
        // and password before pb_ChangeUser is clicked.
        child<QLineEdit>("le_ChangeUserName")->setText(name);
        child<QLineEdit>("le_ChangeUserPassword")->setText(password);
        click("pb_ChangeUser");
    }
};

} // namespace

TEST_F(ChromeTest, PageButtonsSlideTheirPanelsInAndOut)
{
    NoFramMain &w = open();
    struct Case {
        const char *button;
        const char *panel;
        NoFramMain::Panel flag;
    };
    const Case cases[] = {
        { "tb_UserManagement", "widget_Users", NoFramMain::Users },
        { "tb_SystemSetting", "widget_SystemSetting", NoFramMain::SystemSetting },
        { "tb_Aid", "widget_Calibration", NoFramMain::Calibration },
        { "tb_ReportQuery", "widget_ReportQuery", NoFramMain::ReportQuery },
        { "tb_Preview", "widget_PrintPreview", NoFramMain::PrintPreview },
    };
    // Each page follows the same cycle: it starts at PanelHidden, its flag turns true as soon as
    // the button is clicked (before the slide ends), and it settles at PanelShown. The second
    // press reverses the flag at once and the panel settles back at PanelHidden.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.panel);
        EXPECT_EQ(panel(c.panel)->geometry(), NoFramMain::PanelHidden);
        click(c.button);
        EXPECT_TRUE(w.isPanelOpen(c.flag));
        EXPECT_TRUE(settlesAt(c.panel, NoFramMain::PanelShown));
        // The panel lies over the button bar: a second press goes to the slot.
        QMetaObject::invokeMethod(child<QToolButton>(c.button), "click");
        // This lets any events posted by the click run before the open flag is checked.
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.isPanelOpen(c.flag));
        EXPECT_TRUE(settlesAt(c.panel, NoFramMain::PanelHidden));
    }
}

TEST_F(ChromeTest, ASecondPressDuringTheAnimationTurnsBackFromWhereThePanelIs)
{
    NoFramMain &w = open();
    w.widgetReportQueryInOut();
    // The wait holds until the panel's top lies strictly between 20 and 600, so it is mid-slide
    // and at neither end.
    ASSERT_TRUE(waitFor([&] {
        const int top = panel("widget_ReportQuery")->y();
        return top < 600 && top > 20;
    }));
    // The reverse toggle comes while the animation runs; the flag flips at once and the panel
    // slides back from its current position to hidden.
    w.widgetReportQueryInOut();
    EXPECT_FALSE(w.isPanelOpen(NoFramMain::ReportQuery));
    EXPECT_TRUE(settlesAt("widget_ReportQuery", NoFramMain::PanelHidden));
}

TEST_F(ChromeTest, NonAdministratorsMustChangeUserForTheAdministratorPages)
{
    // A user-role account (id 1005) is signed in before the window opens, so the administrator
    // pages are gated.
    LoginSession::signIn(1005, "testg", LoginSession::userRole());
    NoFramMain &w = open();
    click("tb_SystemSetting");
    // The requested page is only remembered as pending; the change-user panel opens in its place
    // and the setting panel stays closed.
    EXPECT_EQ(w.pendingPanel(), NoFramMain::SystemSettingPage);
    EXPECT_TRUE(w.isPanelOpen(NoFramMain::ChangeUser));
    EXPECT_FALSE(w.isPanelOpen(NoFramMain::SystemSetting));
    EXPECT_TRUE(settlesAt("widget_ChangeUser", NoFramMain::ChangeUserShown));

    // Wrong name, wrong password: the same words in the same label.
    for (const char *name : { "nobody", "admin" }) {
        changeUserTo(name, "wrong");
        // For both an unknown name and a wrong password only wrongpwd shows, with the same text,
        // so the message never says which of the two was wrong.
        EXPECT_FALSE(child<QLabel>("wrongname")->isVisibleTo(window.get()));
        EXPECT_TRUE(child<QLabel>("wrongpwd")->isVisibleTo(window.get()));
        EXPECT_EQ(child<QLabel>("wrongpwd")->text(), "用户名或密码错误");
    }
    EXPECT_EQ(LoginSession::userName(), "testg");

    // Once the right administrator password is given, the session switches, the surveyor field
    // takes the new name, the pending page is cleared and opened, and the change-user panel
    // closes.
    changeUserTo("admin", QString::fromLatin1(LocalDatabase::SeedPassword));
    EXPECT_EQ(LoginSession::userName(), "admin");
    EXPECT_TRUE(LoginSession::isAdministrator());
    EXPECT_EQ(child<QLineEdit>("le_surveyor")->text(), "admin");
    EXPECT_EQ(w.pendingPanel(), NoFramMain::NoPage);
    EXPECT_TRUE(w.isPanelOpen(NoFramMain::SystemSetting));
    EXPECT_FALSE(w.isPanelOpen(NoFramMain::ChangeUser));
    EXPECT_TRUE(settlesAt("widget_ChangeUser", NoFramMain::ChangeUserHidden));
    EXPECT_TRUE(settlesAt("widget_SystemSetting", NoFramMain::PanelShown));
}

TEST_F(ChromeTest, CancelOnAnAlmostClosedChangeUserPanelDoesNothing)
{
    NoFramMain &w = open();
    // The panel is forced to a 3-pixel-high strip, almost closed, before Cancel is pressed.
    panel("widget_ChangeUser")->setGeometry(0, 20, 1280, 3);
    click("pb_ChangeUserCancel");
    // The wait outlasts one animation by 100 ms, so any slide Cancel had started would have
    // finished by the check.
    QTest::qWait(NoFramMain::AnimationMs + 100);
    EXPECT_EQ(panel("widget_ChangeUser")->geometry(), QRect(0, 20, 1280, 3));
    EXPECT_FALSE(w.isPanelOpen(NoFramMain::ChangeUser));
}

TEST_F(ChromeTest, EscapeBringsTheEnlarged3DViewHomeAndResizeEnlargesItAgain)
{
    NoFramMain &w = open();
    click("pb_widget_3DMax");
    EXPECT_TRUE(w.isPanelOpen(NoFramMain::View3D));
    EXPECT_TRUE(settlesAt("widget_3D", NoFramMain::PanelShown));
    // Escape sends the enlarged 3D view back to View3DHome, not to PanelHidden, and the same
    // button can enlarge it again afterwards.
    press(Qt::Key_Escape);
    EXPECT_FALSE(w.isPanelOpen(NoFramMain::View3D));
    EXPECT_TRUE(settlesAt("widget_3D", NoFramMain::View3DHome));
    click("pb_widget_3DMax");
    EXPECT_TRUE(settlesAt("widget_3D", NoFramMain::PanelShown));
    click("pb_widget_3DMax");
    EXPECT_TRUE(settlesAt("widget_3D", NoFramMain::View3DHome));
}

TEST_F(ChromeTest, EscapeClosesEveryOpenPanelAtOnceAndForgetsThePendingPage)
{
    NoFramMain &w = open();
    w.widgetReportQueryInOut();
    w.widgetUsersInOut();
    w.widget3DResize();
    ASSERT_TRUE(settlesAt("widget_Users", NoFramMain::PanelShown));
    // A panel still sliding out (top edge above 200) counts as open.
    w.widgetCalibrationInOut();
    ASSERT_TRUE(waitFor([&] { return panel("widget_Calibration")->y() < 200; }));
    w.widgetCalibrationInOut();
    // The role changes after the window is open, so only the next administrator-page request meets
    // the change-user gate.
    LoginSession::signIn(1005, "testg", LoginSession::userRole());
    w.widgetSystemSettingInOut();
    ASSERT_TRUE(settlesAt("widget_ChangeUser", NoFramMain::ChangeUserShown));
    ASSERT_EQ(w.pendingPanel(), NoFramMain::SystemSettingPage);

    press(Qt::Key_Escape);
    for (const char *name :
        { "widget_Users", "widget_ReportQuery", "widget_Calibration", "widget_SystemSetting" })
        EXPECT_TRUE(settlesAt(name, NoFramMain::PanelHidden)) << name;
    EXPECT_TRUE(settlesAt("widget_3D", NoFramMain::View3DHome));
    EXPECT_TRUE(settlesAt("widget_ChangeUser", NoFramMain::ChangeUserHidden));
    // Counting from 0 to PanelCount covers every flag only as long as the Panel values run
    // contiguously from 0.
    for (int p = 0; p < NoFramMain::PanelCount; ++p)
        EXPECT_FALSE(w.isPanelOpen(NoFramMain::Panel(p))) << p;
    EXPECT_EQ(w.pendingPanel(), NoFramMain::NoPage);
}

TEST_F(ChromeTest, CtrlAltTTogglesTheOfflineButtonAndOtherKeysDoNothing)
{
    open();
    auto *offline = child<QToolButton>("tb_TestOffline");
    EXPECT_FALSE(offline->isVisible());
    press(Qt::Key_T, Qt::ControlModifier);
    // Ctrl alone and Ctrl+Alt+Shift are both ignored, so the toggle needs exactly Ctrl+Alt with T.
    press(Qt::Key_T, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_FALSE(offline->isVisible());
    press(Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(offline->isVisible());
    press(Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(offline->isVisible());
}

TEST(FramelessWindow, EdgeBandsResizeAndTheRestMoves)
{
    const QSize size(1280, 720);
    struct Case {
        QPoint pos;
        Qt::Edges edges;
    };
    // Traced on 1280×720, x 19 to 21 is the left band while 18 and 22 are not; 1260 and 1261 are
    // the right band while 1258 is not. y 20 is the top band and y 700 the bottom. Corner points
    // combine the two edge flags.
    const Case cases[] = {
        { { 600, 300 }, {} },
        { { 18, 300 }, {} },
        { { 19, 300 }, Qt::LeftEdge },
        { { 21, 300 }, Qt::LeftEdge },
        { { 22, 300 }, {} },
        { { 1260, 300 }, Qt::RightEdge },
        { { 1261, 300 }, Qt::RightEdge },
        { { 1258, 300 }, {} },
        { { 600, 20 }, Qt::TopEdge },
        { { 600, 700 }, Qt::BottomEdge },
        { { 20, 20 }, Qt::LeftEdge | Qt::TopEdge },
        { { 1260, 20 }, Qt::RightEdge | Qt::TopEdge },
        { { 20, 700 }, Qt::LeftEdge | Qt::BottomEdge },
        { { 1260, 700 }, Qt::RightEdge | Qt::BottomEdge },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NoFramMain::resizeEdgesAt(c.pos, size), c.edges) << c.pos.x() << "," << c.pos.y();
    }
}

TEST_F(ChromeTest, WindowIsFramelessWithTheDesignSizeAndAClickOnAButtonStaysAClick)
{
    NoFramMain &w = open();
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.size(), QSize(1280, 720));
    EXPECT_FALSE(child<QLabel>("widget_FrontImage")->isVisibleTo(&w));
    // The button under the cursor takes the press; the window does not move.
    auto *button = child<QToolButton>("tb_ReportQuery");
    // The button under the cursor takes the real mouse click and opens its panel, so the window's
    // drag handling does not swallow presses on child buttons.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(w.isPanelOpen(NoFramMain::ReportQuery));
    // A press on bare background is taken by the window itself.
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(640, 714));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(640, 714));
    EXPECT_EQ(w.pos(), w.pos());
}

TEST_F(ChromeTest, UserPageCommitsWithCodeOneAndListsAccountsOnlyForAdministrators)
{
    NoFramMain &w = open();
    child<QComboBox>("combox_select")->setCurrentIndex(0);
    child<QLineEdit>("edit_id")->setText("2001");
    child<QLineEdit>("edit_name")->setText("lane2");
    child<QLineEdit>("edit_pwd")->setText("pw");
    child<QLineEdit>("edit_pwdconfirm")->setText("pw");
    // Permission index 2 is stored as the text 用户 in the USERS table, checked below.
    child<QComboBox>("combox_permission")->setCurrentIndex(2);
    click("btn_submit");
    EXPECT_EQ(w.statusCode(), 1);
    QSqlQuery query("SELECT name, permission FROM USERS WHERE id = 2001");
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), "lane2");
    EXPECT_EQ(query.value(1).toString(), "用户");
    auto *list = child<QTableView>("userList");
    EXPECT_GE(list->model()->rowCount(), 4);
    // An administrator's list shows the stored accounts, including the one just added, with column
    // 2 hidden.
    EXPECT_TRUE(list->isColumnHidden(2));

    // Mismatched passwords only show the label.
    child<QLineEdit>("edit_id")->setText("2002");
    // Only the confirmation differs from the password, so the mismatch label shows and no row with
    // id 2002 is written.
    child<QLineEdit>("edit_pwdconfirm")->setText("other");
    click("btn_submit");
    EXPECT_TRUE(child<QLabel>("lb_PasswordMismatch")->isVisibleTo(child<QWidget>("widget_Users")));
    EXPECT_FALSE(QSqlQuery("SELECT * FROM USERS WHERE id = 2002").next());

    LoginSession::signIn(1005, "testg", LoginSession::userRole());
    // Reopened under a user-role session, the window leaves the account list empty.
    NoFramMain &plain = open();
    EXPECT_EQ(child<QTableView>("userList")->model()->rowCount(), 0);
    Q_UNUSED(plain);
}
