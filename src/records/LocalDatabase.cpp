#include "records/LocalDatabase.h"

#include "foundation/LoggingCategories.h"
#include "foundation/OwnerOnlyFile.h"
#include "foundation/SoftwareIdentification.h"
#include "records/EventLog.h"
#include "records/MeasureSeal.h"
#include "records/PasswordDigest.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <iterator>

namespace {

struct MeasureColumn {
    const char *name;
    const char *type;
};

// Table MEASURE, in column order. The "_man" columns hold the reference value
// for length, width, height, weight and axle distances but the measured value
// for the side boards and the cargo box; stored data keeps this arrangement.
constexpr MeasureColumn measureTable[] = {
    { "id", "varchar(20) primary key" },
    { "carnumber", "varchar(20)" },
    { "carstyle", "varchar(30)" },
    { "length", "double" },
    { "width", "double" },
    { "height", "double" },
    { "vehicleId", "varchar(20)" },
    { "time", "varchar(20)" },
    { "worker", "varchar(20)" },
    { "department", "varchar(3)" },
    { "linecode", "varchar(20)" },
    { "path", "varchar(100)" },
    { "isupload", "varchar(10)" },
    { "length_man", "double" },
    { "width_man", "double" },
    { "height_man", "double" },
    { "CapImg1", "varchar(100)" },
    { "CapImg2", "varchar(100)" },
    { "Leftfenderheight", "double" },
    { "Rightfenderheight", "double" },
    { "Leftfenderheight_man", "double" },
    { "Rightfenderheight_man", "double" },
    { "CargoBoxLength", "double" },
    { "CargoBoxWidth", "double" },
    { "CargoBoxLength_man", "double" },
    { "CargoBoxWidth_man", "double" },
    { "CapImg3", "varchar(100)" },
    { "CapImg4", "varchar(100)" },
    { "IsNewVehicle", "bool" },
    { "hpzl", "char(2)" },
    { "zbzl_man", "int" },
    { "zbzl", "int" },
    { "AxisDis1_man", "int" },
    { "AxisDis1", "int" },
    { "AxisDis2_man", "int" },
    { "AxisDis2", "int" },
    { "AxisDis3_man", "int" },
    { "AxisDis3", "int" },
    { "AxisDis4_man", "int" },
    { "AxisDis4", "int" },
    { "CheckNo", "int" },
};

constexpr int measureColumnCount = int(std::size(measureTable));
// MEASURE_QB repeats the first sixteen columns, with a wider department.
constexpr int measureQbColumnCount = 16;

QString columnList(int count, bool wideDepartment)
{
    QStringList parts;
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromLatin1(measureTable[i].name);
        const QString type = wideDepartment && name == QLatin1String("department")
            ? QStringLiteral("varchar(30)")
            : QString::fromLatin1(measureTable[i].type);
        parts << name + QLatin1Char(' ') + type;
    }
    return parts.join(QStringLiteral(", "));
}

void runStatement(QSqlQuery &query, const QString &what)
{
    if (!query.exec())
        qCWarning(lcDatabase) << "database creation:" << what
                              << "failed:" << query.lastError().text();
}

void execute(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        qCWarning(lcDatabase) << "database creation failed:" << sql << query.lastError().text();
}

void insertUser(QSqlDatabase db, int id, const QString &name, const QString &role)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("insert into USERS values(?, ?, ?, ?)"));
    query.addBindValue(id);
    query.addBindValue(name);
    query.addBindValue(PasswordDigest::of(QString::fromLatin1(LocalDatabase::SeedPassword)));
    query.addBindValue(role);
    runStatement(query, QStringLiteral("seed account %1").arg(id));
}

} // namespace

bool LocalDatabase::open(const QString &path, const FailureReport &report)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(DriverName));
    const QFileInfo file(path);
    // SQLite takes an empty file for an empty database; such a file only comes
    // from a first start that ended before the tables were written.
    const bool existing = file.exists() && file.size() > 0;
    // A new station has no database folder yet: make it rather than refuse to start.
    if (!existing && !QDir().mkpath(file.absolutePath()))
        qCWarning(lcDatabase) << "cannot create the database folder" << file.absolutePath();
    // A new database (accounts and their digests) is readable by its owner only.
    if (!existing)
        OwnerOnlyFile::protect(path);
    db.setDatabaseName(path);
    // The driver opens the file lazily: a file that is no SQLite database opens
    // fine and fails only at the first statement. A read of the schema finds it
    // before anything could be written.
    bool opened = db.open();
    QString reason = db.lastError().text();
    if (opened) {
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            reason = probe.lastError().text();
            opened = false;
        }
    }
    if (!opened) {
        qCWarning(lcDatabase) << "cannot open the local database" << path << reason;
        db.close();
        if (!report)
            return false;
        if (existing) {
            report(QStringLiteral("Cannot open database"),
                QStringLiteral("Unable to establish a database connection.\n"
                               "This example needs SQLite support. Please read the Qt SQL driver "
                               "documentation for information how to build it.\n\n"
                               "Click Cancel to exit."));
        } else {
            report(QStringLiteral("无法打开数据库"),
                QStringLiteral("无法与数据库建立联系，可能是数据库文件被破坏，\n"
                               "系统尝试修复未成功，请与管理员联系。 点击取消按钮退出."));
        }
        return false;
    }
    if (!existing) {
        qCInfo(lcDatabase) << "creating the local database" << path;
        createTables(db);
    }
    // The station's own tables beside the ones peers know: an existing
    // database gets them on its first start with this program.
    EventLog::ensureTable(db);
    MeasureSeal::ensureTable(db, SoftwareIdentification::current().fullText());
    return true;
}

void LocalDatabase::createTables(QSqlDatabase db)
{
    const bool transaction = db.transaction();

    execute(db,
        QStringLiteral("create table USERS (id int primary key, name varchar(20), "
                       "password varchar(50), permission varchar(10))"));
    insertUser(db, 1001, QStringLiteral("admin"), QStringLiteral("管理员"));
    insertUser(db, 1004, QStringLiteral("test"), QStringLiteral("用户"));
    insertUser(db, 1005, QStringLiteral("testg"), QStringLiteral("用户"));

    execute(db,
        QStringLiteral("create table CaliParameter (paraname varchar(30) primary key, "
                       "paravalue varchar(40))"));

    execute(
        db, QStringLiteral("create table MEASURE (%1)").arg(columnList(measureColumnCount, false)));
    // A new station's archive is empty: every MEASURE row is a measurement
    // this station made.

    execute(db,
        QStringLiteral("create table MEASURE_QB (%1)").arg(columnList(measureQbColumnCount, true)));

    execute(db,
        QStringLiteral("create table SETTING (id varchar(20) primary key, dept varchar(2), "
                       "linecode varchar(2), updatetime varchar(20))"));
    QSqlQuery setting(db);
    setting.prepare(QStringLiteral("insert into SETTING values(?, ?, ?, ?)"));
    setting.addBindValue(QStringLiteral("2014"));
    setting.addBindValue(QStringLiteral("XX检测站"));
    setting.addBindValue(QStringLiteral("01"));
    setting.addBindValue(QStringLiteral("201407091010"));
    runStatement(setting, QStringLiteral("station row"));

    if (transaction && !db.commit())
        qCWarning(lcDatabase) << "database creation not committed:" << db.lastError().text();
}

void LocalDatabase::close()
{
    {
        QSqlDatabase db
            = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

const QStringList &LocalDatabase::measureColumns()
{
    static const QStringList columns = [] {
        QStringList names;
        for (const MeasureColumn &column : measureTable)
            names << QString::fromLatin1(column.name);
        return names;
    }();
    return columns;
}

bool openLocalDatabase()
{
    return LocalDatabase::open(QString::fromLatin1(LocalDatabase::DefaultPath),
        [](const QString &title, const QString &text) {
            qCCritical(lcDatabase).noquote() << title;
            QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Cancel);
            box.setTextFormat(Qt::PlainText); // the database driver's own words
            box.exec();
        });
}
