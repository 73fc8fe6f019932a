#include "StationWindowFixture.h"

#include "records/LoginThrottle.h"
#include "records/PasswordDigest.h"
#include "records/UserListModel.h"
#include "station/ChangeUserPanel.h"
#include "station/UsersPanel.h"

#include <QPushButton>
#include <QSqlQuery>

using namespace stationtest;

namespace {

// The user page on its own, for an administrator, over a fresh database.
class UsersPanelTest : public StationWindowTest
{
protected:
    void SetUp() override
    {
        StationWindowTest::SetUp();
        panel = std::make_unique<UsersPanel>();
        panel->setUpUserList(true);
        panel->show();
    }
    void TearDown() override
    {
        panel.reset();
        StationWindowTest::TearDown();
    }

    template <typename T = QLineEdit> T *field(const char *name) const
    {
        T *widget = panel->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    void operation(int index) { field<QComboBox>("combox_select")->setCurrentIndex(index); }
    void typePasswords(const QString &password)
    {
        field("edit_pwd")->setText(password);
        field("edit_pwdconfirm")->setText(password);
    }
    bool passwordsEmpty() const
    {
        return field("edit_pwd")->text().isEmpty() && field("edit_pwdconfirm")->text().isEmpty();
    }
    // A click on the account's row of the list.
    void clickRow(int id)
    {
        UserListModel *model = panel->userListModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toInt() == id) {
                panel->rowclick(model->index(row, 0));
                return;
            }
        }
        ADD_FAILURE() << "no row of account " << id;
    }
    void submit() { field<QPushButton>("btn_submit")->click(); }

    static QString digestOf(int id)
    {
        QSqlQuery query;
        query.prepare("SELECT password FROM USERS WHERE id = ?");
        query.addBindValue(id);
        return query.exec() && query.next() ? query.value(0).toString() : QString();
    }

    std::unique_ptr<UsersPanel> panel;
};

const QString seedDigest = PasswordDigest::of(QString::fromLatin1(LocalDatabase::SeedPassword));

} // namespace

// A password typed for one account never reaches another: switching the
// operation or the row empties both password fields.
TEST_F(UsersPanelTest, APasswordTypedForOneOperationOrRowIsNotAppliedToAnother)
{
    BoxWatcher boxes(QMessageBox::Yes);
    operation(0); // 添加用户
    field("edit_id")->setText("2002");
    field("edit_name")->setText("lane2");
    typePasswords("222222");
    field<QComboBox>("combox_permission")->setCurrentIndex(2);
    submit();
    ASSERT_EQ(digestOf(2002), PasswordDigest::of("222222"));

    // The review's steps: 修改用户, click admin, 确定 without touching anything.
    operation(2);
    EXPECT_TRUE(passwordsEmpty());
    clickRow(1001);
    submit();
    EXPECT_EQ(digestOf(1001), seedDigest);
    EXPECT_TRUE(boxes.boxes().isEmpty());

    // A password typed while one row was chosen goes when another is.
    clickRow(1004);
    typePasswords("for-test");
    clickRow(1001);
    EXPECT_TRUE(passwordsEmpty());
    EXPECT_EQ(field("edit_id")->text(), "1001");
    submit();
    EXPECT_EQ(digestOf(1001), seedDigest);
    EXPECT_EQ(digestOf(1004), seedDigest);

    // Every switch of the operation empties them, whichever way it goes.
    for (const int to : { 0, 1, 3, 2 }) {
        typePasswords("typed");
        operation(to);
        EXPECT_TRUE(passwordsEmpty()) << to;
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// A new password is set only after the administrator confirmed it for the
// account named, and the notice says whose password changed.
TEST_F(UsersPanelTest, ChangingAPasswordAsksFirstAndSaysWhosePasswordChanged)
{
    BoxWatcher boxes(QMessageBox::No);
    operation(2);
    clickRow(1004);
    typePasswords("n3w-pass");
    submit();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes().at(0).title, "请确认");
    EXPECT_EQ(boxes.boxes().at(0).text, "确定修改用户“test”（ID 1004）的密码吗？");
    EXPECT_EQ(boxes.boxes().at(0).format, Qt::PlainText);
    EXPECT_EQ(digestOf(1004), seedDigest);
    // Declined: the form stays as typed.
    EXPECT_EQ(field("edit_pwd")->text(), "n3w-pass");

    boxes.clear();
    boxes.setAnswer(QMessageBox::Yes);
    field("edit_name")->setText("<b>tester</b>");
    submit();
    EXPECT_EQ(digestOf(1004), PasswordDigest::of("n3w-pass"));
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes().at(1).text, "用户“<b>tester</b>”（ID 1004）的密码已修改");
    for (const auto &box : boxes.boxes())
        EXPECT_EQ(box.format, Qt::PlainText) << box.text.toStdString();
    EXPECT_TRUE(passwordsEmpty());

    // A change of name or role alone asks nothing.
    boxes.clear();
    clickRow(1004);
    field("edit_name")->setText("tester");
    submit();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(digestOf(1004), PasswordDigest::of("n3w-pass"));
    // Passwords that differ are refused before any question.
    clickRow(1005);
    field("edit_pwd")->setText("one");
    field("edit_pwdconfirm")->setText("two");
    submit();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_TRUE(field<QLabel>("lb_PasswordMismatch")->isVisible());
    EXPECT_EQ(digestOf(1005), seedDigest);
}

// The deletion question quotes the account name as it was typed, never as markup.
TEST_F(UsersPanelTest, TheDeletionQuestionShowsTheNameAsPlainText)
{
    BoxWatcher boxes(QMessageBox::No);
    operation(0);
    field("edit_id")->setText("3003");
    field("edit_name")->setText("<img src=x><b>bold</b>");
    typePasswords("pw");
    submit();
    operation(1);
    field("edit_id")->setText("3003");
    submit();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes().at(0).text, "确定删除用户“<img src=x><b>bold</b>”（ID 3003）吗？");
    EXPECT_EQ(boxes.boxes().at(0).format, Qt::PlainText);
    EXPECT_FALSE(digestOf(3003).isEmpty());

    boxes.setAnswer(QMessageBox::Yes);
    submit();
    EXPECT_TRUE(digestOf(3003).isEmpty());
}

// The status label names the accounts still on the seed password: a name that
// looks like markup is shown as typed, on the label and in its tool tip.
TEST_F(UsersPanelTest, TheStatusLabelShowsAccountNamesAsPlainText)
{
    QSqlQuery rename;
    ASSERT_TRUE(rename.exec("UPDATE USERS SET name = '<b>lane</b><img src=x>' WHERE id = 1004"));
    open();
    auto *label = child<QLabel>("lb_InfoLabel");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(label->toolTip().contains("&lt;b&gt;lane&lt;/b&gt;&lt;img src=x&gt;"))
        << label->toolTip().toStdString();
    EXPECT_FALSE(label->toolTip().contains("<b>"));
}

// The change-user panel counts with the login dialog, in the database: after
// five failures with a name, that name waits, also after a restart.
TEST_F(UsersPanelTest, TheChangeUserPanelWaitsLikeTheLoginDialogAcrossARestart)
{
    qint64 now = 1'765'000'000'000;
    struct ClockGuard {
        ~ClockGuard() { LoginThrottle::shared().setClock({}); }
    } guard;
    LoginThrottle::shared().setClock([&now] { return now; });
    LoginSession::signIn(1005, "testg", LoginSession::userRole());
    const QString seed = QString::fromLatin1(LocalDatabase::SeedPassword);
    const auto attempt = [](ChangeUserPanel &p, const QString &name, const QString &password) {
        p.findChild<QLineEdit *>("le_ChangeUserName")->setText(name);
        p.findChild<QLineEdit *>("le_ChangeUserPassword")->setText(password);
        return p.changeUser();
    };
    {
        ChangeUserPanel first;
        for (int i = 0; i < LoginThrottle::MaxFailures; ++i)
            EXPECT_FALSE(attempt(first, "admin", "guess"));
        EXPECT_EQ(
            first.findChild<QLabel *>("wrongpwd")->text(), "登录失败次数过多，请 30 秒后再试");
    }

    LocalDatabase::close();
    ASSERT_TRUE(LocalDatabase::open(root.filePath("database/database.db"), {}));
    now += 11;
    ChangeUserPanel second;
    EXPECT_FALSE(attempt(second, "admin", seed));
    EXPECT_EQ(second.findChild<QLabel *>("wrongpwd")->text(), "登录失败次数过多，请 30 秒后再试");
    EXPECT_EQ(LoginSession::userName(), "testg");
    // Another name is not held up.
    EXPECT_TRUE(attempt(second, "test", seed));
    EXPECT_EQ(LoginSession::userName(), "test");

    now += LoginThrottle::DefaultLockoutMs;
    EXPECT_TRUE(attempt(second, "admin", seed));
    EXPECT_EQ(LoginSession::userName(), "admin");
}
