/*
 * Answers login checks and account changes against table USERS through prepared queries, returns
 * an Outcome for every result and logs database failures under the database category. add, remove
 * and modify each run their checks in a fixed order: the form fields, then the row's existence,
 * then a name clash, then the administrator rule. They write to the table only after every check
 * passes, and the first failing check decides the outcome. verify and find share lookUp, which
 * reads only the first matching row.
 */
#include "records/UserAccounts.h"

#include "foundation/LoggingCategories.h"
#include "records/LoginSession.h"
#include "records/PasswordDigest.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Reads by column position. The query is SELECT *, so USERS' columns must be id, name, password
// digest and role, in that order.
UserAccount accountOf(const QSqlQuery &query)
{
    UserAccount account;
    account.id = query.value(0).toInt();
    account.name = query.value(1).toString();
    account.passwordDigest = query.value(2).toString();
    account.role = query.value(3).toString();
    return account;
}

// account may be null when the caller only needs to know whether the row exists, as add() does. An
// empty result is NoSuchId; verify() turns that into NoSuchUser.
UserAccounts::Outcome lookUp(
    const QString &sql, const QString &key, UserAccount *account, QSqlDatabase db)
{
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        qCWarning(lcDatabase) << "user lookup failed:" << query.lastError().text();
        return UserAccounts::Outcome::DatabaseError;
    }
    query.addBindValue(key);
    if (!query.exec()) {
        qCWarning(lcDatabase) << "user lookup failed:" << query.lastError().text();
        return UserAccounts::Outcome::DatabaseError;
    }
    if (!query.next())
        return UserAccounts::Outcome::NoSuchId;
    if (account)
        *account = accountOf(query);
    return UserAccounts::Outcome::Done;
}

// Executes a statement that is already prepared and bound; what names the operation in the
// warning.
bool run(QSqlQuery &query, const char *what)
{
    if (query.exec())
        return true;
    qCWarning(lcDatabase) << what << "failed:" << query.lastError().text();
    return false;
}

} // namespace

QString UserAccounts::text(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done:
        return {};
    case Outcome::NoSuchUser:
        return QStringLiteral("用户名不匹配");
    case Outcome::WrongPassword:
        return QStringLiteral("密码错误");
    case Outcome::PasswordMismatch:
        return QStringLiteral("密码输入不一致");
    case Outcome::IdExists:
        return QStringLiteral("用户id已存在，请填写其他id");
    case Outcome::NoSuchId:
        return QStringLiteral("用户id不存在");
    case Outcome::ProtectedAccount:
        return QStringLiteral("admin用户不能删除");
    case Outcome::DatabaseError:
        // Reported in the database log only; the form stays as it was.
        return {};
    case Outcome::EmptyId:
        return QStringLiteral("请填写用户id");
    case Outcome::EmptyName:
        return QStringLiteral("请填写用户名");
    case Outcome::EmptyPassword:
        return QStringLiteral("请填写密码");
    case Outcome::NameExists:
        return QStringLiteral("用户名已存在，请填写其他用户名");
    case Outcome::LastAdministrator:
        return QStringLiteral("最后一个管理员不能删除，也不能改为其他权限");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

UserAccounts::Outcome UserAccounts::verify(
    const QString &name, const QString &password, UserAccount *account, QSqlDatabase db)
{
    UserAccount found;
    const Outcome outcome
        = lookUp(QStringLiteral("SELECT * FROM USERS WHERE name = ? "), name, &found, db);
    if (outcome == Outcome::NoSuchId)
        return Outcome::NoSuchUser;
    if (outcome != Outcome::Done)
        return outcome;
    // Exact text comparison: a digest stored in uppercase never matches.
    if (found.passwordDigest != PasswordDigest::of(password))
        return Outcome::WrongPassword;
    // The caller's account is written only on Done, so after WrongPassword it keeps whatever it
    // held.
    if (account)
        *account = found;
    return Outcome::Done;
}

UserAccounts::Outcome UserAccounts::signIn(
    const QString &name, const QString &password, QSqlDatabase db)
{
    UserAccount account;
    const Outcome outcome = verify(name, password, &account, db);
    if (outcome == Outcome::Done)
        LoginSession::signIn(account.id, name, account.role);
    return outcome;
}

UserAccounts::Outcome UserAccounts::find(
    const QString &idText, UserAccount *account, QSqlDatabase db)
{
    return lookUp(QStringLiteral("SELECT * FROM USERS WHERE id = ? "), idText, account, db);
}

UserAccounts::Outcome UserAccounts::checkForm(const QString &idText, const QString &name,
    const QString &password, const QString &confirmation, bool passwordRequired)
{
    // Example: with passwordRequired set, password "" and confirmation "x" is not EmptyPassword,
    // since one field is filled; it comes out as PasswordMismatch.
    if (idText.trimmed().isEmpty())
        return Outcome::EmptyId;
    if (name.trimmed().isEmpty())
        return Outcome::EmptyName;
    // With passwordRequired false, as in modify(), two empty fields pass; modify() reads that as
    // keeping the stored password.
    if (passwordRequired && password.isEmpty() && confirmation.isEmpty())
        return Outcome::EmptyPassword;
    if (password != confirmation)
        return Outcome::PasswordMismatch;
    return Outcome::Done;
}

UserAccounts::Outcome UserAccounts::checkNameFree(
    const QString &name, int exceptId, bool anyId, QSqlDatabase db)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT id FROM USERS WHERE name = ? "));
    query.addBindValue(name);
    if (!query.exec()) {
        qCWarning(lcDatabase) << "user name lookup failed:" << query.lastError().text();
        return Outcome::DatabaseError;
    }
    // With anyId, every row with the name is a clash, as for a new account; otherwise the row
    // exceptId itself is allowed.
    while (query.next()) {
        if (anyId || query.value(0).toInt() != exceptId)
            return Outcome::NameExists;
    }
    return Outcome::Done;
}

UserAccounts::Outcome UserAccounts::checkAdministratorStays(
    const UserAccount &account, bool staysAdministrator, QSqlDatabase db)
{
    const QString administrator = LoginSession::administratorRole();
    // Only an administrator who loses the role, whether by removal or by a new role, needs the
    // count.
    if (account.role != administrator || staysAdministrator)
        return Outcome::Done;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM USERS WHERE permission = ? "));
    query.addBindValue(administrator);
    if (!query.exec() || !query.next()) {
        qCWarning(lcDatabase) << "counting administrators failed:" << query.lastError().text();
        return Outcome::DatabaseError;
    }
    // The count includes this account. With two administrators the count is 2 and removing one
    // passes; with one it is 1 and is refused.
    return query.value(0).toInt() > 1 ? Outcome::Done : Outcome::LastAdministrator;
}

UserAccounts::Outcome UserAccounts::add(const QString &idText, const QString &name,
    const QString &password, const QString &confirmation, const QString &role, QSqlDatabase db)
{
    const Outcome form = checkForm(idText, name, password, confirmation, true);
    if (form != Outcome::Done)
        return form;
    // Done here means the id is taken; any outcome other than NoSuchId is a database error and is
    // passed on.
    const Outcome existing = find(idText, nullptr, db);
    if (existing == Outcome::Done)
        return Outcome::IdExists;
    if (existing != Outcome::NoSuchId)
        return existing;
    const Outcome nameFree = checkNameFree(name, 0, true, db);
    if (nameFree != Outcome::Done)
        return nameFree;

    QSqlQuery query(db);
    // Values go in by column order without names: id, name, digest, role.
    query.prepare(QStringLiteral("insert into USERS values(?, ?, ?, ?)"));
    query.addBindValue(idText.toInt());
    query.addBindValue(name);
    query.addBindValue(PasswordDigest::of(password));
    query.addBindValue(role);
    return run(query, "adding a user") ? Outcome::Done : Outcome::DatabaseError;
}

UserAccounts::Outcome UserAccounts::remove(const QString &idText, QSqlDatabase db)
{
    if (idText.trimmed().isEmpty())
        return Outcome::EmptyId;
    // Refuses the exact text without asking the database.
    if (idText == QString::number(ProtectedId))
        return Outcome::ProtectedAccount;
    UserAccount account;
    const Outcome existing = find(idText, &account, db);
    if (existing != Outcome::Done)
        return existing;
    // The database compares numerically, so "01001" or " 1001" reach the same
    // row; the protection follows the row, not the typed text.
    if (account.id == ProtectedId)
        return Outcome::ProtectedAccount;
    // Deleting always ends the role, hence false for staysAdministrator.
    const Outcome administrators = checkAdministratorStays(account, false, db);
    if (administrators != Outcome::Done)
        return administrators;

    QSqlQuery query(db);
    query.prepare(QStringLiteral("delete from USERS where id = ?"));
    // Bound as the typed text, as in find(), so the delete compares the same way as the lookup
    // that found the row.
    query.addBindValue(idText);
    return run(query, "deleting a user") ? Outcome::Done : Outcome::DatabaseError;
}

UserAccounts::Outcome UserAccounts::modify(const QString &idText, const QString &name,
    const QString &password, const QString &confirmation, const QString &role, QSqlDatabase db)
{
    const Outcome form = checkForm(idText, name, password, confirmation, false);
    if (form != Outcome::Done)
        return form;
    UserAccount account;
    const Outcome existing = find(idText, &account, db);
    if (existing != Outcome::Done)
        return existing;
    // Passes the found row's id, so an account such as id 1002 may keep its current name
    // unchanged.
    const Outcome nameFree = checkNameFree(name, account.id, false, db);
    if (nameFree != Outcome::Done)
        return nameFree;
    // A new role equal to the administrator role keeps the account an administrator; any other
    // role given to the last administrator is refused.
    const Outcome administrators
        = checkAdministratorStays(account, role == LoginSession::administratorRole(), db);
    if (administrators != Outcome::Done)
        return administrators;

    // Both password fields left empty: the stored password stays.
    const bool keepPassword = password.isEmpty();
    QSqlQuery query(db);
    // Only password needs testing, because checkForm already made both fields equal.
    query.prepare(keepPassword
            ? QStringLiteral("update USERS set name = ?, permission = ? where id = ?")
            : QStringLiteral(
                "update USERS set name = ?, password = ?, permission = ? where id = ?"));
    query.addBindValue(name);
    if (!keepPassword)
        query.addBindValue(PasswordDigest::of(password));
    query.addBindValue(role);
    // The update targets the found row's id rather than the typed text. Bind order must follow the
    // placeholders, which is why the digest is added only for the longer statement.
    query.addBindValue(account.id);
    return run(query, "changing a user") ? Outcome::Done : Outcome::DatabaseError;
}
