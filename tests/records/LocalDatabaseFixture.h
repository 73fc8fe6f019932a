#pragma once

// Shared set-up of the start-up and account tests: one widget application for
// the test program, user settings in a private folder, and a fresh local
// database file on the default connection.

#include "records/LocalDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace recordstest {

inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "records_tests";
    static char *argv[] = { name, nullptr };
    new QApplication(argc, argv);
}

// Points the per-user settings store at a folder of this test program and
// empties it.
inline void useFreshUserSettings()
{
    static QTemporaryDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Corvanta", "Gantrix");
    settings.clear();
    settings.sync();
}

// A working folder with a sibling "database" folder, the layout of a station.
class LocalDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        useFreshUserSettings();
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("database")));
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("bin")));
    }

    void TearDown() override { LocalDatabase::close(); }

    QString databasePath() const { return root.filePath(QStringLiteral("database/database.db")); }

    // Opens databasePath(); a failure report fails the test.
    bool openFresh()
    {
        return LocalDatabase::open(databasePath(), [](const QString &title, const QString &) {
            ADD_FAILURE() << "unexpected failure report: " << title.toStdString();
        });
    }

    void reopen()
    {
        LocalDatabase::close();
        ASSERT_TRUE(openFresh());
    }

    QTemporaryDir root;
};

} // namespace recordstest
