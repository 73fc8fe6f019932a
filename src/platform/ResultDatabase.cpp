#include "platform/ResultDatabase.h"

#include "foundation/LoggingCategories.h"
#include "foundation/StationSettings.h"
#include "platform/ResultJudgement.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QString stationText(const char *key, const char *defaultValue)
{
    return StationSettings::value(
        QStringLiteral("ResultDB/") + QLatin1String(key), QString::fromLatin1(defaultValue))
        .toString();
}

QString verdictText(bool ok)
{
    return ok ? QStringLiteral("合格") : QStringLiteral("不合格");
}

// Removes the named connection once every handle of it is gone.
class ConnectionScope
{
public:
    ConnectionScope() = default;
    ~ConnectionScope() { QSqlDatabase::removeDatabase(ResultDatabase::connectionName()); }
};

} // namespace

ResultDatabase::Settings ResultDatabase::Settings::load()
{
    Settings s;
    s.ip = stationText("IP", "");
    s.databaseName = stationText("DBName", "");
    s.driver = stationText("Driver", "{sql server}");
    s.user = stationText("User", "sa");
    s.password = stationText("Password", "stationlink");
    s.options = stationText("Options", "");
    return s;
}

bool ResultDatabase::Settings::isConfigured() const
{
    return ip.size() >= 7 && !databaseName.isEmpty();
}

QString ResultDatabase::Settings::connectionString() const
{
    return QStringLiteral("Driver=") + driver + QStringLiteral(";server=") + ip
        + QStringLiteral(";database=") + databaseName + u';' + options;
}

QString ResultDatabase::connectionName()
{
    return QStringLiteral("SQLSERVER2000");
}

ResultDatabase::ResultDatabase(QObject *parent)
    : ResultDatabase(Settings::load(), parent)
{ }

ResultDatabase::ResultDatabase(const Settings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{ }

void ResultDatabase::critical(const QString &title, const QString &text, bool shownInRemoteControl)
{
    PlatformMessage m;
    m.icon = PlatformMessage::Icon::Critical;
    m.title = title;
    m.text = text;
    m.onMainWindow = true;
    m.shownInRemoteControl = shownInRemoteControl;
    emit message(m);
}

bool ResultDatabase::open(QSqlDatabase &db, bool shownInRemoteControl)
{
    db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName());
    db.setDatabaseName(m_settings.connectionString());
    db.setUserName(m_settings.user);
    db.setPassword(m_settings.password);
    if (db.open())
        return true;
    const QString error = db.lastError().text();
    qCWarning(lcPlatform) << "cannot open the result database on" << m_settings.ip << error;
    critical(QStringLiteral("无法连接远程数据库，请通知管理员！"), error, shownInRemoteControl);
    return false;
}

ResultDatabase::QueryOutcome ResultDatabase::queryVehicleInfo(
    const QString &serialNumber, VehicleJob &job)
{
    ConnectionScope scope;
    QSqlDatabase db;
    if (!open(db, false))
        return QueryOutcome::Failed;

    QueryOutcome outcome = QueryOutcome::NotFound;
    {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT * FROM CarOutside where jclsh = ?"));
        query.addBindValue(serialNumber);
        if (query.exec() && query.next()) {
            const auto text = [&](const char *column) {
                return query.value(QString::fromLatin1(column)).toString().trimmed();
            };
            job.plate = text("CPHM");
            job.plateType = text("HMZL");
            job.checkType = text("IsNewCar") == QStringLiteral("否") ? 0 : 1;
            job.category = text("CLLX");
            job.categoryKind = VehicleJob::CategoryKind::EditText;
            job.vin = text("FDJH");
            job.owner = text("CZDW");
            job.checkCount = text("JCCS");
            job.length = text("CCLength");
            job.width = text("CCWidth");
            job.height = text("CCHeight");
            job.weight = text("CCWeight");
            job.cargoLength = text("HXCCLength");
            job.cargoWidth = text("HXCCWdith");
            job.cargoHeight = text("HXCCHeight");
            job.axleDistances[0] = text("ONETWO");
            job.axleDistances[1] = text("TWOTHREE");
            job.axleDistances[2] = text("TJREEFOUR");
            job.axleDistances[3] = text("FOURFIVE");
            outcome = QueryOutcome::Found;
        } else {
            QString error = query.lastError().text();
            if (error.isEmpty())
                error = db.lastError().text();
            qCInfo(lcPlatform) << "no job in the result database;" << error;
            if (error.size() > 4)
                critical(QStringLiteral("读入检测数据"), error, false);
        }
    }
    db.close();
    db = QSqlDatabase();
    return outcome;
}

bool ResultDatabase::updateResult(const ResultFields &fields, const QDateTime &saveTime)
{
    ConnectionScope scope;
    QSqlDatabase db;
    if (!open(db, true))
        return false;

    const auto percents = ResultJudgement::percentDeviations(fields);
    const auto verdicts = ResultJudgement::dimensionVerdicts(fields);
    bool ok = false;
    {
        QSqlQuery query(db);
        query.prepare(QStringLiteral(
            "update CarOutside set Length = ?,Width = ?,Height = ?,LengthBFB = ?,WidthBFB = ?,"
            "HeightBFB = ?,LengthPD = ?,WidthPD = ?,HeightPD = ?,ONETWOR = ?,TWOTHREER = ?,"
            "TJREEFOURR = ?,FOURFIVER = ?,Weight = ?,Readflag = 1,WriteTime = ? where JCLSH = ?"));
        query.addBindValue(fields.length);
        query.addBindValue(fields.width);
        query.addBindValue(fields.height);
        for (double p : percents)
            query.addBindValue(QString::number(p, 'f', 2));
        for (bool v : verdicts)
            query.addBindValue(verdictText(v));
        for (const QString &axle : fields.axleDistances)
            query.addBindValue(axle);
        query.addBindValue(fields.weight);
        query.addBindValue(saveTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        query.addBindValue(fields.serialNumber);
        db.transaction();
        ok = query.exec();
        QString error = query.lastError().text();
        if (ok) {
            ok = db.commit();
            if (!ok)
                error = db.lastError().text();
        } else {
            db.rollback();
        }
        if (ok)
            qCInfo(lcPlatform) << "result database updated," << query.numRowsAffected() << "row(s)";
        else
            qCWarning(lcPlatform) << "result database update failed:" << error;
        if (error.size() > 4)
            critical(QStringLiteral("保存数据"), error, true);
    }
    db.close();
    db = QSqlDatabase();
    return ok;
}
