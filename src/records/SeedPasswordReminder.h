#pragma once

#include <QSqlDatabase>
#include <QStringList>

// The accounts a new database is seeded with share one known password. Until
// every account has a password of its own, administrators are reminded.
class SeedPasswordReminder
{
public:
    // Names of the accounts whose password is still the seed password.
    static QStringList accountsWithSeedPassword(QSqlDatabase db = QSqlDatabase::database());
    // The reminder for an administrator; empty when there is nothing to change.
    static QString reminderText(QSqlDatabase db = QSqlDatabase::database());
    // The reminder when the logged-in user is an administrator; empty otherwise.
    static QString forCurrentUser();
};
