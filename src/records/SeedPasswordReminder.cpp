/*
 * Finds the accounts whose stored digest still equals the digest of the seed password, and builds
 * an administrator reminder naming them.
 */
#include "records/SeedPasswordReminder.h"

#include "records/LocalDatabase.h"
#include "records/LoginSession.h"
#include "records/PasswordDigest.h"

#include <QSqlQuery>

QStringList SeedPasswordReminder::accountsWithSeedPassword(QSqlDatabase db)
{
    QStringList names;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select name from USERS where password = ? order by id"));
    query.addBindValue(PasswordDigest::of(QString::fromLatin1(LocalDatabase::SeedPassword)));
    // A failed query yields an empty list, so no reminder is shown rather than an error.
    if (!query.exec())
        return names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

QString SeedPasswordReminder::reminderText(QSqlDatabase db)
{
    const QStringList names = accountsWithSeedPassword(db);
    if (names.isEmpty())
        return {};
    // Names are listed in id order, joined with the ideographic enumeration comma.
    return QStringLiteral("提醒：账户 %1 仍使用初始密码，请在“用户管理”中修改")
        .arg(names.join(u'、'));
}

QString SeedPasswordReminder::forCurrentUser()
{
    return LoginSession::isAdministrator() ? reminderText() : QString();
}
