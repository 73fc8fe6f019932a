#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// The station's local SQLite database on the default connection. Every part of
// the program reaches it through QSqlDatabase::database(); this class is the one
// place where its tables are defined and, on the first start, created and seeded.
class LocalDatabase
{
public:
    // Relative to the working directory, not to the program folder.
    static constexpr const char *DefaultPath = "../database/database.db";
    static constexpr const char *DriverName = "QSQLITE";

    // Shows an open failure to the operator (title, text).
    using FailureReport = std::function<void(const QString &title, const QString &text)>;

    // Opens the database file at path on the default connection. A missing file
    // (or an empty one left behind by an interrupted first start) is created with
    // all tables, the seed accounts and the station row (no measurements); an existing file is
    // opened as it is, never removed or replaced; only the station's own tables
    // (the event log, the seals) are added to it when missing. A file that is not an SQLite
    // database counts as an existing file that cannot be opened.
    static bool open(const QString &path, const FailureReport &report);

    // Creates the five tables with the seed accounts and the station row on db;
    // table MEASURE starts empty. Failing statements are
    // logged and skipped; the whole creation is one transaction.
    static void createTables(QSqlDatabase db);

    // Closes and removes the default connection.
    static void close();

    // The columns of table MEASURE in table order.
    static const QStringList &measureColumns();

    // The password the seed accounts are created with.
    static constexpr const char *SeedPassword = "123456";
};

// Opens or creates DefaultPath; failures are shown as critical message boxes.
bool openLocalDatabase();
