/*
 * Exercises LocalDatabase, which opens or creates the station's SQLite file on the default
 * QSqlDatabase connection and reports each failure through a title and text callback. The tests
 * cover a first start that builds the schema and seed rows, a later start that keeps existing
 * content, paths that cannot be opened, default-path resolution, text ordering of measurement
 * times, and file modes of the database and the UserSettings store. Results are read back through
 * the default connection with the small query helpers below, so a database must be open before
 * they run. The fixture supplies openFresh, reopen, databasePath and the root folder.
 */
#include "LocalDatabaseFixture.h"

#include "foundation/UserSettings.h"
#include "records/PasswordDigest.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gmock/gmock.h>

#include <functional>

#include <sys/stat.h>

using recordstest::LocalDatabaseTest;
using ::testing::ElementsAre;

namespace {

// Runs sql on the default connection and collects the chosen column from every row. A failed exec
// is recorded as a non-fatal failure and yields an empty list, so a caller comparing contents
// still fails with the statement in the message.
QVariantList column(const QString &sql, int index = 0)
{
    QSqlQuery query;
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
    QVariantList values;
    while (query.next())
        values << query.value(index);
    return values;
}

// Converts each variant with toString, so an integer id such as 1001 compares as the text "1001".
QStringList strings(const QVariantList &values)
{
    QStringList list;
    for (const QVariant &value : values)
        list << value.toString();
    return list;
}

// name -> declared type (lowercase), in table order.
QList<QPair<QString, QString>> tableInfo(const QString &table)
{
    QSqlQuery query;
    EXPECT_TRUE(query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
    QList<QPair<QString, QString>> columns;
    while (query.next())
        columns << qMakePair(query.value(1).toString(), query.value(2).toString().toLower());
    return columns;
}

// Joins each pair as "name type" separated by ", ", so gtest prints a differing layout on one
// readable line.
std::string describe(const QList<QPair<QString, QString>> &columns)
{
    QStringList parts;
    for (const auto &[name, type] : columns)
        parts << name + QLatin1Char(' ') + type;
    return parts.join(QStringLiteral(", ")).toStdString();
}

} // namespace

TEST_F(LocalDatabaseTest, FirstStartCreatesTablesAndSeedRows)
{
    // ASSERT stops the test on failure, so none of the queries below run against a connection that
    // is not open.
    ASSERT_TRUE(openFresh());
    EXPECT_TRUE(QFile::exists(databasePath()));

    // Sorting makes the check independent of the order the driver lists tables, and ElementsAre
    // also rejects any extra table.
    QStringList tables = QSqlDatabase::database().tables();
    tables.sort();
    // The five tables peers know, and the station's own event log and seals.
    EXPECT_THAT(tables,
        ElementsAre("CaliParameter", "EVENTLOG", "MEASURE", "MEASURE_QB", "MEASURE_SEAL", "SETTING",
            "USERS"));

    QSqlQuery users;
    ASSERT_TRUE(users.exec("SELECT id, name, password, permission FROM USERS ORDER BY id"));
    // Every seed account stores the same digest of the seed password rather than its plain text,
    // so the expected value is computed with PasswordDigest.
    const QString digest = PasswordDigest::of(QString::fromLatin1(LocalDatabase::SeedPassword));
    const QList<std::tuple<int, QString, QString>> expected
        = { { 1001, "admin", "管理员" }, { 1004, "test", "用户" }, { 1005, "testg", "用户" } };
    for (const auto &[id, name, role] : expected) {
        ASSERT_TRUE(users.next());
        EXPECT_EQ(users.value(0).toInt(), id);
        EXPECT_EQ(users.value(1).toString(), name);
        EXPECT_EQ(users.value(2).toString(), digest);
        EXPECT_EQ(users.value(3).toString(), role);
    }
    // After the three expected rows the cursor must be exhausted, so any extra seeded account
    // fails the test.
    EXPECT_FALSE(users.next());

    EXPECT_TRUE(column("SELECT * FROM CaliParameter").isEmpty());

    QSqlQuery setting;
    ASSERT_TRUE(setting.exec("SELECT id, dept, linecode, updatetime FROM SETTING"));
    // Exactly one SETTING row is seeded; the next() check after its values rejects a second row.
    ASSERT_TRUE(setting.next());
    EXPECT_EQ(setting.value(0).toString(), "2014");
    EXPECT_EQ(setting.value(1).toString(), "XX检测站");
    EXPECT_EQ(setting.value(2).toString(), "01");
    EXPECT_EQ(setting.value(3).toString(), "201407091010");
    EXPECT_FALSE(setting.next());

    // No invented measurements: every stored record is one this station made.
    QSqlQuery measure;
    ASSERT_TRUE(measure.exec("SELECT count(*) FROM MEASURE"));
    ASSERT_TRUE(measure.next());
    EXPECT_EQ(measure.value(0).toInt(), 0);
    ASSERT_TRUE(measure.exec("SELECT count(*) FROM MEASURE_QB"));
    ASSERT_TRUE(measure.next());
    EXPECT_EQ(measure.value(0).toInt(), 0);
}

TEST_F(LocalDatabaseTest, TablesHaveTheStoredColumnLayout)
{
    ASSERT_TRUE(openFresh());

    const auto measure = tableInfo("MEASURE");
    // Asserting the count first keeps the fixed indexes used below within range.
    ASSERT_EQ(measure.size(), 41);
    QStringList names;
    for (const auto &entry : measure)
        names << entry.first;
    EXPECT_EQ(names, LocalDatabase::measureColumns());
    // mid(13, 3) takes the columns at positions 13, 14 and 15, the manually entered dimensions.
    EXPECT_EQ(names.mid(13, 3), QStringList({ "length_man", "width_man", "height_man" }));
    EXPECT_EQ(names.at(28), "IsNewVehicle");
    EXPECT_EQ(names.last(), "CheckNo");
    // Index 9 is the column that MEASURE_QB declares wider, checked again in the loop below.
    EXPECT_EQ(measure.at(9).second, "varchar(3)");

    const auto qb = tableInfo("MEASURE_QB");
    ASSERT_EQ(qb.size(), 16);
    // MEASURE_QB must repeat the first 16 MEASURE columns by name and type, except column 9, which
    // is varchar(30) there instead of varchar(3).
    for (int i = 0; i < qb.size(); ++i) {
        EXPECT_EQ(qb.at(i).first, measure.at(i).first);
        EXPECT_EQ(qb.at(i).second, i == 9 ? QString("varchar(30)") : measure.at(i).second);
    }

    const QList<std::pair<QString, std::string>> tables = {
        { "USERS", "id int, name varchar(20), password varchar(50), permission varchar(10)" },
        { "CaliParameter", "paraname varchar(30), paravalue varchar(40)" },
        { "SETTING",
            "id varchar(20), dept varchar(2), linecode varchar(2), updatetime varchar(20)" },
    };
    // The table name is streamed into the failure message so a mismatch says which table differs.
    for (const auto &[table, columns] : tables)
        EXPECT_EQ(describe(tableInfo(table)), columns) << table.toStdString();
}

TEST_F(LocalDatabaseTest, SecondStartKeepsTheContent)
{
    ASSERT_TRUE(openFresh());
    QSqlQuery change;
    ASSERT_TRUE(change.exec("DELETE FROM USERS WHERE id = 1004"));
    ASSERT_TRUE(change.exec("DELETE FROM MEASURE"));
    ASSERT_TRUE(change.exec("INSERT INTO CaliParameter VALUES('Gain', '1.5')"));

    // After reopen, the deleted account, the emptied MEASURE and the inserted parameter must all
    // persist, so an existing database is neither reseeded nor reset.
    reopen();

    EXPECT_EQ(strings(column("SELECT id FROM USERS ORDER BY id")), QStringList({ "1001", "1005" }));
    EXPECT_TRUE(column("SELECT * FROM MEASURE").isEmpty());
    EXPECT_EQ(strings(column("SELECT paravalue FROM CaliParameter")), QStringList({ "1.5" }));
}

TEST_F(LocalDatabaseTest, EmptyFileFromAnInterruptedFirstStartIsCreated)
{
    // A zero-length file at the path is handled like a missing database: openFresh must still
    // create and seed it with the three accounts.
    QFile empty(databasePath());
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    ASSERT_TRUE(openFresh());
    EXPECT_EQ(column("SELECT COUNT(*) FROM USERS").value(0).toInt(), 3);
}

TEST_F(LocalDatabaseTest, OpenFailuresAreReportedWithTheirOwnTexts)
{
    const QString createTitle = "无法打开数据库";
    const QString createText = "无法与数据库建立联系";
    const QString openTitle = "Cannot open database";
    const QString openText = "Unable to establish a database connection.";
    // The chunk holds an embedded NUL and a 0xff byte, so its 25-byte length is given explicitly;
    // a plain C-string constructor would stop at the NUL. Repeated 100 times it gives 2500 bytes.
    const QByteArray notSqlite = QByteArray("just text, no database\n\x00\xff", 25).repeated(100);
    // Returns true only if the file opened and every byte of content was written.
    const auto write = [](const QString &path, const QByteArray &content) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    // Each case prepares an unusable path and names the single title and the text prefix the
    // report must carry.
    struct Case {
        const char *name;
        // Prepares the file system and returns the database path.
        std::function<QString()> prepare;
        QString title;
        QString textStart;
    };
    const Case cases[] = {
        { "folder is a regular file",
            [&] {
                // A regular file where a folder is expected makes the database's parent folder
                // impossible to create.
                EXPECT_TRUE(write(root.filePath("plain"), notSqlite));
                return root.filePath("plain/database.db");
            },
            createTitle, createText },
        // A folder in place of the file exists but cannot be opened.
        { "folder in place of the file",
            [&] {
                EXPECT_TRUE(QDir(root.path()).mkpath("folder.db/x"));
                return root.filePath("folder.db");
            },
            openTitle, openText },
        // The driver opens any file; only reading it shows what it is.
        { "not an SQLite file",
            [&] {
                EXPECT_TRUE(write(databasePath(), notSqlite));
                return databasePath();
            },
            openTitle, openText },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.prepare();
        QStringList reports;
        // The callback records every title and checks each text's prefix; whether exactly one
        // report arrived is checked after open returns.
        const bool opened
            = LocalDatabase::open(path, [&](const QString &title, const QString &text) {
                  reports << title;
                  EXPECT_TRUE(text.startsWith(c.textStart)) << text.toStdString();
              });
        EXPECT_FALSE(opened);
        EXPECT_EQ(reports, QStringList({ c.title }));
        // Closing after each case leaves no connection behind for the next case.
        LocalDatabase::close();
    }
    // Files that were there are left exactly as they were.
    for (const QString &kept : { root.filePath("plain"), databasePath() }) {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == notSqlite) << kept.toStdString();
    }
    // The database folder must list only database.db, so a failed open leaves no side file such as
    // a journal next to it.
    EXPECT_EQ(QDir(root.filePath("database")).entryList(QDir::Files), QStringList("database.db"));
}

// A new station has no database folder: it is made and the database created.
TEST_F(LocalDatabaseTest, MissingFolderIsCreatedWithTheDatabase)
{
    const QString path = root.filePath("new/station/database.db");
    ASSERT_TRUE(LocalDatabase::open(
        path, [](const QString &title, const QString &) { ADD_FAILURE() << title.toStdString(); }));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(column("SELECT COUNT(*) FROM USERS").value(0).toInt(), 3);
}

TEST_F(LocalDatabaseTest, OpensTheDefaultPathRelativeToTheWorkingFolder)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root.filePath("bin")));
    const bool opened = openLocalDatabase();
    // The working folder is restored before the assertions, so a failed check does not leave later
    // tests running in root/bin.
    QDir::setCurrent(previous);

    ASSERT_TRUE(opened);
    EXPECT_TRUE(QFile::exists(databasePath()));
    EXPECT_EQ(QFileInfo(QSqlDatabase::database().databaseName()).fileName(), "database.db");
}

TEST_F(LocalDatabaseTest, MeasureTimesSortAndCompareByTheirPattern)
{
    ASSERT_TRUE(openFresh());
    QSqlQuery query;
    // Clearing MEASURE leaves only the five times inserted below to be ordered and filtered.
    ASSERT_TRUE(query.exec("DELETE FROM MEASURE"));
    // Each field of the pattern has a fixed width and runs from year down to minute, so text order
    // of the stored values equals time order; a time in the previous year sorts first even though
    // its month digits are larger.
    const QString pattern = "yyyy-MMdd hh:mm";
    const QStringList times = { "2014-0801 00:00", "2014-0712 09:00", "2014-0711 23:59",
        "2013-1231 23:59", "2014-0712 10:30" };
    for (int i = 0; i < times.size(); ++i) {
        // Only id and time are bound; every other column keeps its default.
        query.prepare("INSERT INTO MEASURE (id, time) VALUES (?, ?)");
        query.addBindValue(QString("T%1").arg(i));
        query.addBindValue(times.at(i));
        ASSERT_TRUE(query.exec());
    }

    EXPECT_EQ(strings(column("SELECT time FROM MEASURE ORDER BY time")),
        QStringList({ "2013-1231 23:59", "2014-0711 23:59", "2014-0712 09:00", "2014-0712 10:30",
            "2014-0801 00:00" }));

    // Bounds formatted with the same pattern compare as text. The time late on the day before the
    // lower bound and the time in the following month fall outside, leaving the two rows from the
    // first day.
    const QString from = QDateTime(QDate(2014, 7, 12), QTime(0, 0)).toString(pattern);
    const QString to = QDateTime(QDate(2014, 7, 31), QTime(23, 59)).toString(pattern);
    query.prepare("SELECT time FROM MEASURE WHERE time >= ? AND time <= ? ORDER BY time");
    query.addBindValue(from);
    query.addBindValue(to);
    ASSERT_TRUE(query.exec());
    QStringList inRange;
    while (query.next())
        inRange << query.value(0).toString();
    EXPECT_EQ(inRange, QStringList({ "2014-0712 09:00", "2014-0712 10:30" }));
}

// The database holds the accounts' digests and the user store the platform key
// and the camera and result-database passwords: other local users read neither.
TEST_F(LocalDatabaseTest, SecretsAreReadableByTheirOwnerOnly)
{
    // Returns true if any group or other permission bit is set. A failed stat is reported, and
    // because info is zero-initialized its mode then reads as zero.
    const auto othersMayRead = [](const QString &path) {
        struct stat info {
        };
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return (info.st_mode & (S_IRWXG | S_IRWXO)) != 0;
    };
    // Created by a first start under a permissive umask.
    const mode_t previous = ::umask(0022);
    ASSERT_TRUE(openFresh());
    EXPECT_FALSE(othersMayRead(databasePath()));
    // Removing the store makes setValue create the file anew under the permissive mask.
    QFile::remove(UserSettings::filePath());
    ASSERT_TRUE(UserSettings::setValue("V1.0/WebKey", "platform-key"));
    EXPECT_FALSE(othersMayRead(UserSettings::filePath()));

    // A store left readable by an older version is restricted when next written.
    ASSERT_TRUE(QFile::setPermissions(UserSettings::filePath(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
            | QFileDevice::ReadOther));
    ASSERT_TRUE(othersMayRead(UserSettings::filePath()));
    // Writing another key must tighten the loosened mode again.
    ASSERT_TRUE(UserSettings::setValue("V1.0/CameraPassword", "camera-secret"));
    EXPECT_FALSE(othersMayRead(UserSettings::filePath()));
    ::umask(previous);
}
