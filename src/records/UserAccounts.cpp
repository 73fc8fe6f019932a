#include "records/UserAccounts.h"

#include "foundation/LoggingCategories.h"
#include "records/LoginSession.h"
#include "records/PasswordDigest.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

UserAccount accountOf(const QSqlQuery &query)
{
    UserAccount account;
    account.id = query.value(0).toInt();
    account.name = query.value(1).toString();
    account.passwordDigest = query.value(2).toString();
    account.role = query.value(3).toString();
    return account;
}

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
    }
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

UserAccounts::Outcome UserAccounts::add(const QString &idText, const QString &name,
    const QString &password, const QString &confirmation, const QString &role, QSqlDatabase db)
{
    if (password != confirmation)
        return Outcome::PasswordMismatch;
    const Outcome existing = find(idText, nullptr, db);
    if (existing == Outcome::Done)
        return Outcome::IdExists;
    if (existing != Outcome::NoSuchId)
        return existing;

    QSqlQuery query(db);
    query.prepare(QStringLiteral("insert into USERS values(?, ?, ?, ?)"));
    query.addBindValue(idText.toInt());
    query.addBindValue(name);
    query.addBindValue(PasswordDigest::of(password));
    query.addBindValue(role);
    return run(query, "adding a user") ? Outcome::Done : Outcome::DatabaseError;
}

UserAccounts::Outcome UserAccounts::remove(const QString &idText, QSqlDatabase db)
{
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

    QSqlQuery query(db);
    query.prepare(QStringLiteral("delete from USERS where id = ?"));
    query.addBindValue(idText);
    return run(query, "deleting a user") ? Outcome::Done : Outcome::DatabaseError;
}

UserAccounts::Outcome UserAccounts::modify(const QString &idText, const QString &name,
    const QString &password, const QString &confirmation, const QString &role, QSqlDatabase db)
{
    if (password != confirmation)
        return Outcome::PasswordMismatch;
    const Outcome existing = find(idText, nullptr, db);
    if (existing != Outcome::Done)
        return existing;

    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("update USERS set name = ?, password = ?, permission = ? where id = ?"));
    query.addBindValue(name);
    query.addBindValue(PasswordDigest::of(password));
    query.addBindValue(role);
    query.addBindValue(idText);
    return run(query, "changing a user") ? Outcome::Done : Outcome::DatabaseError;
}
