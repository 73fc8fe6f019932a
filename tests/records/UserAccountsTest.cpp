/*
 * Checks the account store behind login and user management: password digests, lookup and sign-in,
 * adding, changing and removing accounts, the message for each outcome, and the table model that
 * lists accounts. Each UserAccountsTest starts with a fresh database holding three seed accounts
 * and an empty LoginSession. Results are read back through UserAccounts::find, plain SQL counts on
 * USERS, or LoginSession. insertRaw writes rows directly, so states that UserAccounts would
 * refuse, such as two accounts with one name, can be set up.
 */
#include "LocalDatabaseFixture.h"

#include "records/LoginSession.h"
#include "records/PasswordDigest.h"
#include "records/UserAccounts.h"
#include "records/UserListModel.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

using recordstest::LocalDatabaseTest;
using Outcome = UserAccounts::Outcome;

namespace {

// The password every seed account has, as a QString.
const QString seedPassword = QString::fromLatin1(LocalDatabase::SeedPassword);

// Fixture: a fresh database and no one logged in before each test.
class UserAccountsTest : public LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        ASSERT_TRUE(openFresh());
        LoginSession::reset();
    }

    // Reads one account by id; a missing id fails the test and returns a default-built account.
    static UserAccount row(int id)
    {
        UserAccount account;
        EXPECT_EQ(UserAccounts::find(QString::number(id), &account), Outcome::Done) << id;
        return account;
    }

    // Counts rows straight from USERS; -1 means the count query returned no row.
    static int userCount()
    {
        QSqlQuery query("SELECT COUNT(*) FROM USERS");
        return query.next() ? query.value(0).toInt() : -1;
    }

    // Inserts a row positionally in the order id, name, digest, role, bypassing every check in
    // UserAccounts.
    static void insertRaw(int id, const QString &name, const QString &digest, const QString &role)
    {
        QSqlQuery query;
        query.prepare("INSERT INTO USERS VALUES(?, ?, ?, ?)");
        query.addBindValue(id);
        query.addBindValue(name);
        query.addBindValue(digest);
        query.addBindValue(role);
        ASSERT_TRUE(query.exec());
    }
};

} // namespace

// Needs no database, so it uses a plain TEST.
TEST(PasswordDigestTest, IsLowercaseMd5OfTheSystemCodePageBytes)
{
    const QList<QPair<QString, QString>> cases = {
        { "123456", "e10adc3949ba59abbe56e057f20f883e" },
        { "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "Pass word!", "6fc9ecc950155cc4bc8c584f8a4d8e58" },
        // GBK bytes B9 DC C0 ED D4 B1, not the UTF-8 ones.
        { "管理员", "8178134ede762c42e41a7b1695082e28" },
    };
    // Each password is digested and compared as lowercase hex text.
    for (const auto &[password, digest] : cases)
        EXPECT_EQ(PasswordDigest::of(password), digest) << password.toStdString();
}

TEST_F(UserAccountsTest, VerifyChecksNameThenDigest)
{
    struct Case {
        QString name;
        QString password;
        Outcome outcome;
    };
    // Names are matched exactly: case and a trailing space both matter. The quoted text matches no
    // row, so it is not read as SQL.
    const Case cases[] = {
        { "admin", seedPassword, Outcome::Done },
        { "admin", "1234567", Outcome::WrongPassword },
        { "admin", "", Outcome::WrongPassword },
        { "Admin", seedPassword, Outcome::NoSuchUser },
        { "admin ", seedPassword, Outcome::NoSuchUser },
        { "", "", Outcome::NoSuchUser },
        { "x' OR '1'='1", "x' OR '1'='1", Outcome::NoSuchUser },
    };
    for (const Case &c : cases) {
        UserAccount account;
        EXPECT_EQ(UserAccounts::verify(c.name, c.password, &account), c.outcome)
            << c.name.toStdString() << " / " << c.password.toStdString();
    }
}

TEST_F(UserAccountsTest, SignInSetsTheLoginStateOnlyOnSuccess)
{
    // A failed sign-in leaves the session empty.
    EXPECT_EQ(UserAccounts::signIn("test", "wrong"), Outcome::WrongPassword);
    EXPECT_EQ(LoginSession::userId(), 0);
    EXPECT_TRUE(LoginSession::userName().isEmpty());

    // Account 1004 has the ordinary user role, not administrator.
    ASSERT_EQ(UserAccounts::signIn("test", seedPassword), Outcome::Done);
    EXPECT_EQ(LoginSession::userId(), 1004);
    EXPECT_EQ(LoginSession::userName(), "test");
    EXPECT_EQ(LoginSession::role(), "用户");
    EXPECT_FALSE(LoginSession::isAdministrator());

    // A change of user replaces the whole state.
    ASSERT_EQ(UserAccounts::signIn("admin", seedPassword), Outcome::Done);
    // Signing in as admin replaces the id and the administrator flag together.
    EXPECT_EQ(LoginSession::userId(), 1001);
    EXPECT_TRUE(LoginSession::isAdministrator());
}

TEST_F(UserAccountsTest, StoredDigestsAreComparedAsText)
{
    // Same name twice: the first row returned decides.
    insertRaw(2000, "twin", PasswordDigest::of("first"), "用户");
    // Inserted second with the smaller id; the id order does not put it first.
    insertRaw(1999, "twin", PasswordDigest::of("second"), "管理员");
    UserAccount account;
    EXPECT_EQ(UserAccounts::verify("twin", "first", &account), Outcome::Done);
    EXPECT_EQ(account.id, 2000);
    // The second twin's password is refused because only the first row is checked.
    EXPECT_EQ(UserAccounts::verify("twin", "second", &account), Outcome::WrongPassword);

    // A digest stored in uppercase never matches, because the computed lowercase digest is
    // compared as text.
    insertRaw(2001, "upper", PasswordDigest::of("secret").toUpper(), "用户");
    EXPECT_EQ(UserAccounts::verify("upper", "secret", &account), Outcome::WrongPassword);
}

TEST_F(UserAccountsTest, AddChecksPasswordsAndIdBeforeInserting)
{
    // The password check rejects this before the id is looked at.
    EXPECT_EQ(UserAccounts::add("2001", "ann", "a", "b", "用户"), Outcome::PasswordMismatch);
    EXPECT_EQ(UserAccounts::add("1004", "ann", "a", "a", "用户"), Outcome::IdExists);
    // The id text is read as a number, so 01004 is the existing 1004.
    EXPECT_EQ(UserAccounts::add("01004", "ann", "a", "a", "用户"), Outcome::IdExists);
    // None of the refused adds wrote anything: the three seed rows remain.
    EXPECT_EQ(userCount(), 3);

    ASSERT_EQ(UserAccounts::add("2001", "ann", "密码1", "密码1", "管理员"), Outcome::Done);
    const UserAccount ann = row(2001);
    EXPECT_EQ(ann.name, "ann");
    EXPECT_EQ(ann.passwordDigest, PasswordDigest::of("密码1"));
    EXPECT_EQ(ann.role, "管理员");
    EXPECT_EQ(UserAccounts::signIn("ann", "密码1"), Outcome::Done);
    // The role given when adding decides the administrator flag.
    EXPECT_TRUE(LoginSession::isAdministrator());

    // The blank role entry gives an account without a role.
    ASSERT_EQ(UserAccounts::add("2002", "bob", "b", "b", " "), Outcome::Done);
    EXPECT_EQ(row(2002).role, " ");

    // An id that is not a number is stored as 0; a second one collides.
    ASSERT_EQ(UserAccounts::add("abc", "carl", "c", "c", "用户"), Outcome::Done);
    EXPECT_EQ(row(0).name, "carl");
    EXPECT_EQ(UserAccounts::add("xyz", "dora", "d", "d", "用户"), Outcome::DatabaseError);
    // 3 seed rows + ann + bob + carl = 6; dora's add failed and wrote nothing.
    EXPECT_EQ(userCount(), 6);
}

TEST_F(UserAccountsTest, RemoveNeverDeletesTheAdministratorAccount)
{
    // Renaming account 1001 does not lift its protection, whatever the id looks like.
    ASSERT_EQ(UserAccounts::modify("1001", "boss", "p", "p", "管理员"), Outcome::Done);
    // Leading zeros, spaces, a decimal point and a plus sign are all read as 1001.
    for (const QString id : { "1001", "01001", " 1001", "1001 ", "1001.0", "+1001" })
        EXPECT_EQ(UserAccounts::remove(id), Outcome::ProtectedAccount) << id.toStdString();
    EXPECT_EQ(row(1001).name, "boss");

    // An account named admin under another id is an ordinary account.
    ASSERT_EQ(UserAccounts::add("3000", "admin", "p", "p", "管理员"), Outcome::Done);
    EXPECT_EQ(UserAccounts::remove("3000"), Outcome::Done);
    // find accepts a null account pointer when only the outcome is wanted.
    EXPECT_EQ(UserAccounts::find("3000", nullptr), Outcome::NoSuchId);

    EXPECT_EQ(UserAccounts::remove("9999"), Outcome::NoSuchId);
    EXPECT_EQ(UserAccounts::remove(""), Outcome::EmptyId);
    EXPECT_EQ(UserAccounts::remove("1005"), Outcome::Done);
    // 3 seed rows + 3000 − 3000 − 1005 = 2.
    EXPECT_EQ(userCount(), 2);
}

TEST_F(UserAccountsTest, ModifyReplacesNamePasswordAndRole)
{
    EXPECT_EQ(UserAccounts::modify("1004", "tess", "x", "y", "管理员"), Outcome::PasswordMismatch);
    // A well-formed change to an id that does not exist is refused too.
    EXPECT_EQ(UserAccounts::modify("4242", "tess", "x", "x", "管理员"), Outcome::NoSuchId);
    // Neither refused change touched account 1004.
    EXPECT_EQ(row(1004).name, "test");

    ASSERT_EQ(UserAccounts::modify("1004", "tess", "新密码", "新密码", "管理员"), Outcome::Done);
    // The old name no longer exists and the old password no longer works.
    EXPECT_EQ(UserAccounts::verify("test", seedPassword, nullptr), Outcome::NoSuchUser);
    EXPECT_EQ(UserAccounts::verify("tess", seedPassword, nullptr), Outcome::WrongPassword);
    ASSERT_EQ(UserAccounts::signIn("tess", "新密码"), Outcome::Done);
    EXPECT_EQ(LoginSession::userId(), 1004);
    // The role change took effect along with the name and password.
    EXPECT_TRUE(LoginSession::isAdministrator());
    // Other accounts are untouched.
    EXPECT_EQ(row(1005).name, "testg");
}

TEST_F(UserAccountsTest, MissingUserTableIsReportedNotFatal)
{
    QSqlQuery drop;
    ASSERT_TRUE(drop.exec("DROP TABLE USERS"));
    // With the table gone, every operation reports a database error instead of failing the test.
    EXPECT_EQ(UserAccounts::verify("admin", seedPassword, nullptr), Outcome::DatabaseError);
    EXPECT_EQ(UserAccounts::signIn("admin", seedPassword), Outcome::DatabaseError);
    EXPECT_EQ(UserAccounts::add("1", "a", "p", "p", "用户"), Outcome::DatabaseError);
    EXPECT_EQ(UserAccounts::remove("1004"), Outcome::DatabaseError);
    EXPECT_EQ(UserAccounts::modify("1004", "a", "p", "p", "用户"), Outcome::DatabaseError);
    // The failed sign-in left no one logged in.
    EXPECT_EQ(LoginSession::userId(), 0);
}

TEST_F(UserAccountsTest, OperatorTextsOfTheOutcomes)
{
    // Each outcome maps to the message the operator sees.
    EXPECT_EQ(UserAccounts::text(Outcome::NoSuchUser), "用户名不匹配");
    EXPECT_EQ(UserAccounts::text(Outcome::WrongPassword), "密码错误");
    EXPECT_EQ(UserAccounts::text(Outcome::PasswordMismatch), "密码输入不一致");
    EXPECT_EQ(UserAccounts::text(Outcome::IdExists), "用户id已存在，请填写其他id");
    EXPECT_EQ(UserAccounts::text(Outcome::NoSuchId), "用户id不存在");
    EXPECT_EQ(UserAccounts::text(Outcome::ProtectedAccount), "admin用户不能删除");
    EXPECT_EQ(UserAccounts::text(Outcome::EmptyId), "请填写用户id");
    EXPECT_EQ(UserAccounts::text(Outcome::EmptyName), "请填写用户名");
    EXPECT_EQ(UserAccounts::text(Outcome::EmptyPassword), "请填写密码");
    EXPECT_EQ(UserAccounts::text(Outcome::NameExists), "用户名已存在，请填写其他用户名");
    EXPECT_EQ(UserAccounts::text(Outcome::LastAdministrator),
        "最后一个管理员不能删除，也不能改为其他权限");
}

// The seed accounts are 1001 admin (管理员), 1004 test and 1005 testg (用户).
TEST_F(UserAccountsTest, AccountChangesRefuseWhatCouldNeverLogInOrLockTheStationOut)
{
    // The cases run in order against one database, so each one sees the changes made by the cases
    // before it.
    enum Op { Add, Remove, Modify };
    struct Case {
        const char *what;
        Op op;
        QString id, name, password, confirmation, role;
        Outcome outcome;
    };
    const QString admin = LoginSession::administratorRole();
    const QString user = LoginSession::userRole();
    // ann is added and later promoted, which lets admin be demoted as one of two administrators.
    // Then removing ann is refused, because she has become the last administrator.
    const Case cases[] = {
        { "all empty", Add, "", "", "", "", " ", Outcome::EmptyId },
        { "blank id", Add, "  ", "ann", "p", "p", user, Outcome::EmptyId },
        { "empty name", Add, "2001", "", "p", "p", user, Outcome::EmptyName },
        { "blank name", Add, "2001", "   ", "p", "p", user, Outcome::EmptyName },
        { "empty password", Add, "2001", "ann", "", "", user, Outcome::EmptyPassword },
        { "confirmation only", Add, "2001", "ann", "", "p", user, Outcome::PasswordMismatch },
        { "taken name", Add, "2001", "test", "p", "p", user, Outcome::NameExists },
        { "taken name and id", Add, "1004", "test", "p", "p", user, Outcome::IdExists },
        { "new account", Add, "2001", "ann", "p", "p", user, Outcome::Done },
        { "empty id", Modify, "", "ann", "p", "p", user, Outcome::EmptyId },
        { "empty name", Modify, "2001", "", "p", "p", user, Outcome::EmptyName },
        { "another's name", Modify, "2001", "admin", "p", "p", user, Outcome::NameExists },
        { "own name kept", Modify, "2001", "ann", "q", "q", user, Outcome::Done },
        { "one password field", Modify, "2001", "ann", "q", "", user, Outcome::PasswordMismatch },
        { "demote last admin", Modify, "1001", "admin", "", "", user, Outcome::LastAdministrator },
        { "blank role for last admin", Modify, "1001", "admin", "", "", " ",
            Outcome::LastAdministrator },
        { "promote", Modify, "2001", "ann", "", "", admin, Outcome::Done },
        { "demote one of two", Modify, "1001", "admin", "", "", user, Outcome::Done },
        { "delete last admin", Remove, "2001", "", "", "", "", Outcome::LastAdministrator },
        { "empty id", Remove, "", "", "", "", "", Outcome::EmptyId },
        { "ordinary account", Remove, "1005", "", "", "", "", Outcome::Done },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Row count before the call, so each case can check how much it changed.
        const int before = userCount();
        // Starts as DatabaseError and is replaced by whichever branch runs.
        Outcome outcome = Outcome::DatabaseError;
        switch (c.op) {
        case Add:
            outcome = UserAccounts::add(c.id, c.name, c.password, c.confirmation, c.role);
            break;
        case Remove:
            outcome = UserAccounts::remove(c.id);
            break;
        case Modify:
            outcome = UserAccounts::modify(c.id, c.name, c.password, c.confirmation, c.role);
            break;
        }
        EXPECT_EQ(outcome, c.outcome);
        // Every refusal has its message.
        EXPECT_EQ(UserAccounts::text(outcome).isEmpty(), outcome == Outcome::Done);
        // A successful add adds one row and a successful remove deletes one; modify and refusals
        // leave the count as it was.
        const int change = outcome != Outcome::Done ? 0 : c.op == Add ? 1 : c.op == Remove ? -1 : 0;
        EXPECT_EQ(userCount(), before + change);
    }
    // What the refused changes would have done did not happen.
    EXPECT_EQ(UserAccounts::find("0", nullptr), Outcome::NoSuchId);
    // No account with an empty name was created.
    EXPECT_EQ(UserAccounts::verify("", "", nullptr), Outcome::NoSuchUser);
    // Demoting 1001 succeeded because 2001 had already been promoted.
    EXPECT_EQ(row(1001).role, LoginSession::userRole());
    EXPECT_EQ(row(2001).role, admin);
    // ann's password is q from the own-name-kept case; the one-password-field case did not change
    // it.
    EXPECT_EQ(UserAccounts::verify("ann", "q", nullptr), Outcome::Done);
    EXPECT_EQ(UserAccounts::verify("test", seedPassword, nullptr), Outcome::Done);
}

TEST_F(UserAccountsTest, ModifyWithEmptyPasswordFieldsKeepsThePassword)
{
    // Empty password and confirmation mean the stored digest stays.
    ASSERT_EQ(UserAccounts::modify("1001", "admin", "", "", "管理员"), Outcome::Done);
    EXPECT_EQ(UserAccounts::verify("admin", seedPassword, nullptr), Outcome::Done);
    EXPECT_EQ(UserAccounts::verify("admin", "", nullptr), Outcome::WrongPassword);

    ASSERT_EQ(UserAccounts::modify("1004", "tina", "", "", "用户"), Outcome::Done);
    EXPECT_EQ(UserAccounts::verify("tina", seedPassword, nullptr), Outcome::Done);
    // The digest is still that of the seed password after a rename.
    EXPECT_EQ(row(1004).passwordDigest, PasswordDigest::of(seedPassword));
}

TEST_F(UserAccountsTest, UserListShowsAccountsAndRefreshesOnSubmit)
{
    UserListModel model;
    // The model shows the three seed accounts.
    EXPECT_EQ(model.rowCount(), 3);
    const QStringList headers = { "ID", "用户名", "密码", "权限" };
    for (int i = 0; i < headers.size(); ++i)
        EXPECT_EQ(model.headerData(i, Qt::Horizontal).toString(), headers.at(i));

    QTableView view;
    UserListModel::setUpView(&view, &model);
    // Column 2 holds the password digest and is hidden from the view.
    EXPECT_TRUE(view.isColumnHidden(2));
    EXPECT_FALSE(view.isColumnHidden(1));
    EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);

    // Accounts changed by statements show up after the next submission.
    ASSERT_EQ(UserAccounts::add("2001", "ann", "a", "a", "用户"), Outcome::Done);
    // A row added by statement is not in the model until it is refreshed.
    EXPECT_EQ(model.rowCount(), 3);
    ASSERT_TRUE(model.submitInTransaction());
    // Submitting reloads the model, so the new account appears.
    EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(UserAccountsTest, FailedListSubmissionIsRolledBack)
{
    UserListModel model;
    // Two pending rows, the second colliding with an existing id.
    for (int id : { 2100, 1004 }) {
        // An empty record with the model's columns, filled in below.
        QSqlRecord record = model.record();
        record.setValue(0, id);
        record.setValue(1, QString("new%1").arg(id));
        record.setValue(2, PasswordDigest::of("p"));
        record.setValue(3, QString("用户"));
        ASSERT_TRUE(model.insertRecord(-1, record));
    }
    // 1004 already exists, so the submission fails.
    EXPECT_FALSE(model.submitInTransaction());
    // The error text starts with a fixed prefix and then has the database's own message.
    EXPECT_TRUE(model.submitErrorText().startsWith("The database reported an error: "));
    EXPECT_GT(model.submitErrorText().size(), QString("The database reported an error: ").size());

    // Neither pending row was kept: the table still has its three seed rows and 1004 keeps its
    // name.
    EXPECT_EQ(userCount(), 3);
    EXPECT_EQ(UserAccounts::find("2100", nullptr), Outcome::NoSuchId);
    EXPECT_EQ(row(1004).name, "test");
}

TEST_F(UserAccountsTest, OverlongAndOddInputIsStoredAndComparedWhole)
{
    struct Case {
        QString idText;
        int storedId;
        QString name;
        QString password;
    };
    // A 100,000-character name, a name full of quotes, a newline and wildcard characters with a
    // 1,000,000-character password, and an id of 400 nines.
    const Case cases[] = {
        { "2001", 2001, QString(100000, QChar(u'名')), "p" },
        { "2002", 2002, "a'\"; DROP TABLE USERS; --\n%_", QString(1000000, QChar('x')) },
        // Far beyond an int: not a number, so stored as 0.
        { QString(400, QChar('9')), 0, "big id", "p" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.left(20).toStdString());
        // Before the add, the name is unknown.
        EXPECT_EQ(UserAccounts::verify(c.name, c.password, nullptr), Outcome::NoSuchUser);
        ASSERT_EQ(
            UserAccounts::add(c.idText, c.name, c.password, c.password, "用户"), Outcome::Done);
        UserAccount account;
        ASSERT_EQ(UserAccounts::verify(c.name, c.password, &account), Outcome::Done);
        // The 400-nine id is not read as a number, so it is stored as 0.
        EXPECT_EQ(account.id, c.storedId);
        EXPECT_EQ(account.name, c.name);
        // A name cut short is another name.
        EXPECT_EQ(
            UserAccounts::verify(c.name.chopped(1), c.password, nullptr), Outcome::NoSuchUser);
    }
    // 3 seed rows + 3 added = 6.
    EXPECT_EQ(userCount(), 6);
}
