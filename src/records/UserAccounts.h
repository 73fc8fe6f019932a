#pragma once

#include <QSqlDatabase>
#include <QString>

struct UserAccount {
    int id = 0;
    QString name;
    QString passwordDigest;
    QString role;
};

// Checks logins against table USERS and maintains the accounts. Nothing here
// shows a widget: every operation returns an outcome and text() gives the
// message the operator sees for it.
class UserAccounts
{
public:
    enum class Outcome {
        Done,
        NoSuchUser, // "用户名不匹配"
        WrongPassword, // "密码错误"
        PasswordMismatch, // "密码输入不一致"
        IdExists, // "用户id已存在，请填写其他id"
        NoSuchId, // "用户id不存在"
        ProtectedAccount, // "admin用户不能删除"
        DatabaseError, // details in the database log
        EmptyId, // "请填写用户id"
        EmptyName, // "请填写用户名"
        EmptyPassword, // "请填写密码"
        NameExists, // "用户名已存在，请填写其他用户名"
        LastAdministrator, // "最后一个管理员不能删除，也不能改为其他权限"
    };

    // The account number of the administrator account that can never be deleted.
    static constexpr int ProtectedId = 1001;

    static QString text(Outcome outcome);

    // Looks up name (the first matching row decides) and compares its stored
    // digest with the digest of password. Done fills account.
    static Outcome verify(const QString &name, const QString &password, UserAccount *account,
        QSqlDatabase db = QSqlDatabase::database());

    // verify(), and on success the login state takes the account's id and role
    // and the name as typed.
    static Outcome signIn(
        const QString &name, const QString &password, QSqlDatabase db = QSqlDatabase::database());

    // Adds an account; idText is stored as an integer (text that is not a
    // number becomes 0). An empty id, name or password and a name that another
    // account already has are refused.
    static Outcome add(const QString &idText, const QString &name, const QString &password,
        const QString &confirmation, const QString &role,
        QSqlDatabase db = QSqlDatabase::database());

    // Deletes an account; account 1001 and the last administrator stay.
    static Outcome remove(const QString &idText, QSqlDatabase db = QSqlDatabase::database());

    // Sets name, password and role of an existing account. With both password
    // fields empty the stored password stays. The last administrator keeps
    // the administrator role; a name that another account has is refused.
    static Outcome modify(const QString &idText, const QString &name, const QString &password,
        const QString &confirmation, const QString &role,
        QSqlDatabase db = QSqlDatabase::database());

    // The row with id idText; NoSuchId or DatabaseError otherwise.
    static Outcome find(
        const QString &idText, UserAccount *account, QSqlDatabase db = QSqlDatabase::database());

private:
    // The checks of a filled-in form that need no database.
    static Outcome checkForm(const QString &idText, const QString &name, const QString &password,
        const QString &confirmation, bool passwordRequired);
    // Done when no account other than exceptId is called name.
    static Outcome checkNameFree(const QString &name, int exceptId, bool anyId, QSqlDatabase db);
    // Done unless account is the only administrator and would stop being one.
    static Outcome checkAdministratorStays(
        const UserAccount &account, bool staysAdministrator, QSqlDatabase db);
};
