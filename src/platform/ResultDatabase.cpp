/*
 * Reads the result database's link settings from the station file and runs each lookup or write of
 * a CarOutside row through an Exchange that the bounded call's thread fills and the caller reads
 * afterwards. queryVehicleInfo and updateResult each build an Exchange with exchange() and hand a
 * step function to runBounded. BoundedCall then runs runOnResultConnection on a thread of its own:
 * it resolves the server's addresses, records the connections already open to them, opens a QODBC
 * connection under a free name, runs the step, and closes and removes the connection. On an
 * overrun, end() marks the Exchange ended and shuts down the connections made since. Failures
 * leave as PlatformMessage signals through critical().
 */
#include "platform/ResultDatabase.h"

#include "foundation/LoggingCategories.h"
#include "foundation/StationSettings.h"
#include "platform/BoundedCall.h"
#include "platform/PeerConnections.h"
#include "platform/ResultJudgement.h"

#include <QHostInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>
#include <mutex>

namespace {

// Looks a key up in the "ResultDB/" section, e.g. "IP" reads "ResultDB/IP", falling back to the
// given default.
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

} // namespace

ResultDatabase::Settings ResultDatabase::Settings::load()
{
    Settings s;
    s.ip = stationText("IP", "");
    s.databaseName = stationText("DBName", "");
    s.driver = stationText("Driver", "{sql server}");
    s.user = stationText("User", "sa");
    // No password is built in: the installer enters the line database's own.
    s.password = stationText("Password", "");
    s.options = stationText("Options", "");
    s.limitMs = BoundedCall::configuredLimitMs();
    // Warns only when the link is set up at all, so an unconfigured station logs nothing; the
    // password itself is never logged.
    if (s.isConfigured() && s.password.isEmpty())
        qCWarning(lcPlatform) << "the result database is configured without a password"
                              << "(ResultDB/Password of the station file is empty)";
    return s;
}

bool ResultDatabase::Settings::isConfigured() const
{
    return ip.size() >= 7 && !databaseName.isEmpty();
}

QString ResultDatabase::Settings::connectionString() const
{
    // The options are appended as they stand, so with empty options the string ends in ';'.
    return QStringLiteral("Driver=") + driver + QStringLiteral(";server=") + ip
        + QStringLiteral(";database=") + databaseName + u';' + options;
}

QString ResultDatabase::Settings::serverHost() const
{
    const qsizetype end = ip.indexOf(QRegularExpression(QStringLiteral("[,\\\\]")));
    return ip.left(end).trimmed();
}

quint16 ResultDatabase::Settings::serverPort() const
{
    // Gives 0 for text that is not a number from 1 to 65535, so the callers can test the result as
    // a truth value.
    const auto number = [](const QString &text) {
        bool ok = false;
        const uint port = text.trimmed().toUInt(&ok);
        return ok && port > 0 && port <= 0xffff ? quint16(port) : quint16(0);
    };
    // A "Port=" attribute wins over anything in ip; its name is matched ignoring case and spaces,
    // and a bad value falls through to the checks below. E.g. options "Port=1500" with ip
    // "srv,1600" give 1500.
    for (const QString &attribute : options.split(u';')) {
        const qsizetype equals = attribute.indexOf(u'=');
        if (equals > 0
            && attribute.left(equals).trimmed().compare(u"port", Qt::CaseInsensitive) == 0) {
            if (const quint16 port = number(attribute.mid(equals + 1)))
                return port;
        }
    }
    // A named instance's port is found at run time, so 0 (any port) is returned even when ip also
    // has a ','.
    if (ip.contains(u'\\'))
        return 0;
    const qsizetype comma = ip.indexOf(u',');
    if (comma >= 0) {
        if (const quint16 port = number(ip.mid(comma + 1)))
            return port;
    }
    // No valid port was given: SQL Server's usual default.
    return 1433;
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
{
    // A limit of zero or less falls back to the configured limit, so every call is given a
    // positive time.
    if (m_settings.limitMs <= 0)
        m_settings.limitMs = BoundedCall::configuredLimitMs();
}

void ResultDatabase::critical(const QString &title, const QString &text, bool shownInRemoteControl)
{
    PlatformMessage m;
    m.icon = PlatformMessage::Icon::Critical;
    m.title = title;
    // The server's text is outside text: a short excerpt of it.
    m.text = BoundedCall::excerpt(text);
    m.onMainWindow = true;
    m.shownInRemoteControl = shownInRemoteControl;
    emit message(m);
}

// What one database call brought back, owned by the call's thread and the
// caller together (the caller may give up waiting).
struct ResultDatabase::Exchange {
    Settings settings;
    QString connection;
    QString serialNumber;
    ResultFields fields;
    QDateTime saveTime;
    int limitSeconds = BoundedCall::DefaultLimitSeconds;
    bool opened = false;
    QueryOutcome outcome = QueryOutcome::Failed;
    bool updated = false;
    VehicleJob job;
    QString error;
    qsizetype rows = 0;

    // Ending the call from the caller's thread: the connections to the server
    // opened since the call began are shut down; once ended, it opens none.
    std::mutex ending;
    bool ended = false;
    QList<PeerConnections::Peer> peers;
    PeerConnections::Inodes known; // open before the call, or shut down since

    void end()
    {
        std::lock_guard lock(ending);
        ended = true;
        // Runs under the lock, so the call's thread cannot be recording its peers or known
        // connections at the same moment.
        const int count = PeerConnections::shutDownNew(peers, known);
        if (count > 0)
            qCInfo(lcPlatform) << "result database call ended," << count << "connection(s) closed";
    }
};

namespace {

// A connection name of its own while an abandoned call still holds the usual one.
QString freeResultConnectionName()
{
    // Shared by every thread and atomic, so two callers never get the same suffix, e.g.
    // "SQLSERVER2000-1".
    static std::atomic<int> counter { 0 };
    const QString name = ResultDatabase::connectionName();
    // The plain name is used whenever no connection of that name exists, i.e. no abandoned call
    // still holds it.
    if (!QSqlDatabase::contains(name))
        return name;
    return name + u'-' + QString::number(++counter);
}

bool openResultDatabase(QSqlDatabase &db, ResultDatabase::Exchange &x)
{
    // The connection is registered under the Exchange's own name; runOnResultConnection removes it
    // when the step is done.
    db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), x.connection);
    db.setDatabaseName(x.settings.connectionString());
    db.setUserName(x.settings.user);
    db.setPassword(x.settings.password);
    // Both driver time-outs take whole seconds, from exchange(): e.g. a 2500 ms limit gives "3".
    const QString seconds = QString::number(x.limitSeconds);
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=") + seconds
        + QStringLiteral(";SQL_ATTR_CONNECTION_TIMEOUT=") + seconds);
    // The failure text stays in the Exchange for runBounded to log and report.
    x.opened = db.open();
    if (!x.opened)
        x.error = db.lastError().text();
    return x.opened;
}

// The job of a row; false when the row is larger than an answer may be.
bool readCarOutsideJob(const QSqlQuery &query, VehicleJob &job, qint64 limitBytes)
{
    // Counts two bytes per UTF-16 code unit of each trimmed text, summed over all the columns
    // read.
    qint64 size = 0;
    const auto text = [&](const char *column) {
        const QString value = query.value(QString::fromLatin1(column)).toString().trimmed();
        size += value.size() * 2;
        return value;
    };
    job.plate = text("CPHM");
    job.plateType = text("HMZL");
    // Any value other than "否", empty or missing included, gives checkType 1.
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
    // With the 1 MiB limit the texts may hold 524288 UTF-16 code units in all.
    return size <= limitBytes;
}

void queryCarOutsideJob(QSqlDatabase &db, ResultDatabase::Exchange &x)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT * FROM CarOutside where jclsh = ?"));
    query.addBindValue(x.serialNumber);
    // Set before running, so a failing statement also ends as NotFound with its error kept; only a
    // row read within the limit becomes Found.
    x.outcome = ResultDatabase::QueryOutcome::NotFound;
    if (query.exec() && query.next()) {
        VehicleJob job;
        // Only the first row with the serial number is read.
        if (readCarOutsideJob(query, job, x.settings.answerLimitBytes)) {
            x.job = job;
            x.outcome = ResultDatabase::QueryOutcome::Found;
        } else {
            // The oversized row is dropped: the outcome stays NotFound and x.job is left
            // untouched.
            x.error = QStringLiteral("答复超过 1 MiB，未采用");
        }
        return;
    }
    x.error = query.lastError().text();
    // Falls back to the connection's error; when there is simply no row both texts are empty and
    // queryVehicleInfo reports nothing.
    if (x.error.isEmpty())
        x.error = db.lastError().text();
}

void updateCarOutsideRow(QSqlDatabase &db, ResultDatabase::Exchange &x)
{
    const ResultFields &fields = x.fields;
    // The bindings must follow the sixteen placeholders in order, so each of these two loops must
    // yield three values in length, width, height order.
    const auto percents = ResultJudgement::percentDeviations(fields);
    const auto verdicts = ResultJudgement::dimensionVerdicts(fields);
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "update CarOutside set Length = ?,Width = ?,Height = ?,LengthBFB = ?,WidthBFB = ?,"
        "HeightBFB = ?,LengthPD = ?,WidthPD = ?,HeightPD = ?,ONETWOR = ?,TWOTHREER = ?,"
        "TJREEFOURR = ?,FOURFIVER = ?,Weight = ?,Readflag = 1,WriteTime = ? where JCLSH = ?"));
    query.addBindValue(fields.length);
    query.addBindValue(fields.width);
    query.addBindValue(fields.height);
    // Two decimals, e.g. 1.234 is bound as "1.23".
    for (double p : percents)
        query.addBindValue(QString::number(p, 'f', 2));
    for (bool v : verdicts)
        query.addBindValue(verdictText(v));
    for (const QString &axle : fields.axleDistances)
        query.addBindValue(axle);
    query.addBindValue(fields.weight);
    query.addBindValue(x.saveTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    query.addBindValue(fields.serialNumber);
    // The update runs in a transaction, so a failing statement is rolled back.
    db.transaction();
    x.updated = query.exec();
    // Read even on success, where it is normally empty; updateResult shows only texts longer than
    // four characters.
    x.error = query.lastError().text();
    // Counted before the commit, which ends the statement for some drivers.
    x.rows = query.numRowsAffected();
    if (x.updated) {
        // A failed commit turns the whole update into a failure with the connection's error.
        x.updated = db.commit();
        if (!x.updated)
            x.error = db.lastError().text();
    } else {
        db.rollback();
    }
}

// The addresses and port of the server (a host name is looked up here).
QList<PeerConnections::Peer> serverPeers(const ResultDatabase::Settings &settings)
{
    const QString host = settings.serverHost();
    QList<QHostAddress> addresses;
    // A literal address is used as it is; a host name is looked up here, on the call's thread, so
    // a slow lookup counts against the call's limit. An empty host gives no peers.
    if (QHostAddress literal; literal.setAddress(host))
        addresses.append(literal);
    else if (!host.isEmpty())
        addresses = QHostInfo::fromName(host).addresses();
    QList<PeerConnections::Peer> peers;
    for (const QHostAddress &address : std::as_const(addresses))
        peers.append({ address, settings.serverPort() });
    return peers;
}

// Opens the connection, runs step, closes and removes the connection: all on
// the call's own thread, where the connection lives.
void runOnResultConnection(const std::shared_ptr<ResultDatabase::Exchange> &x,
    void (*step)(QSqlDatabase &, ResultDatabase::Exchange &))
{
    const QList<PeerConnections::Peer> peers = serverPeers(x->settings);
    {
        // Under the lock: if end() already ran, nothing is opened; otherwise the connections
        // already open to the peers are recorded first, so end() shuts down only those this call
        // makes.
        std::lock_guard lock(x->ending);
        if (x->ended)
            return;
        x->peers = peers;
        x->known = PeerConnections::find(peers);
    }
    // Without addresses, end() has no connection it could shut down.
    if (peers.isEmpty())
        qCWarning(lcPlatform) << "the result database's host" << x->settings.serverHost()
                              << "has no address; a call over its limit cannot be ended";
    {
        // The handle lives in an inner scope so it is gone before removeDatabase drops the
        // connection's name.
        QSqlDatabase db;
        if (openResultDatabase(db, *x))
            step(db, *x);
        db.close();
    }
    // Frees the name, so freeResultConnectionName can hand out the plain name again.
    QSqlDatabase::removeDatabase(x->connection);
}

} // namespace

std::shared_ptr<ResultDatabase::Exchange> ResultDatabase::exchange() const
{
    // Shared, because the thread's lambdas keep their own copies and the Exchange must outlive a
    // caller that stops waiting.
    auto x = std::make_shared<Exchange>();
    x->settings = m_settings;
    x->connection = freeResultConnectionName();
    // Rounds up to whole seconds, at least one: 2500 ms gives 3, 400 ms gives 1.
    x->limitSeconds = qMax(1, (m_settings.limitMs + 999) / 1000);
    return x;
}

bool ResultDatabase::runBounded(const std::shared_ptr<Exchange> &x,
    void (*step)(QSqlDatabase &, Exchange &), bool shownInRemoteControl)
{
    // A call over its limit is ended: its connections are shut down, which
    // ends the driver's waits on them whatever its own time-outs; meanwhile
    // no second call is made.
    const BoundedCall::Outcome outcome = BoundedCall::call(
        BoundedCall::Kind::ResultDatabase, [x, step] { runOnResultConnection(x, step); },
        m_settings.limitMs, [x] { x->end(); });
    // The previous call is still being ended, so this one is not made at all.
    if (outcome == BoundedCall::Outcome::Refused) {
        critical(QStringLiteral("无法连接远程数据库，请通知管理员！"),
            QStringLiteral("上一次结果数据库调用超时后仍在结束，本次调用没有进行"),
            shownInRemoteControl);
        return false;
    }
    if (outcome == BoundedCall::Outcome::OverLimit) {
        qCWarning(lcPlatform) << "the result database on" << m_settings.ip
                              << "did not answer within" << m_settings.limitMs
                              << "ms; the call is ended";
        critical(QStringLiteral("无法连接远程数据库，请通知管理员！"),
            QStringLiteral("结果数据库在 %1 秒内没有应答").arg(m_settings.limitMs / 1000.0),
            shownInRemoteControl);
        return false;
    }
    // An open connection counts as success here; the step's own errors are left to the caller.
    if (x->opened)
        return true;
    qCWarning(lcPlatform) << "cannot open the result database on" << m_settings.ip
                          << BoundedCall::excerpt(x->error);
    critical(QStringLiteral("无法连接远程数据库，请通知管理员！"), x->error, shownInRemoteControl);
    return false;
}

ResultDatabase::QueryOutcome ResultDatabase::queryVehicleInfo(
    const QString &serialNumber, VehicleJob &job)
{
    const auto x = exchange();
    x->serialNumber = serialNumber;
    if (!runBounded(x, queryCarOutsideJob, false))
        return QueryOutcome::Failed;
    if (x->outcome == QueryOutcome::Found) {
        job = x->job;
        return x->outcome;
    }
    qCInfo(lcPlatform) << "no job in the result database;" << BoundedCall::excerpt(x->error);
    // Texts of four characters or fewer are not shown, so a plain missing row raises no message.
    if (x->error.size() > 4)
        critical(QStringLiteral("读入检测数据"), x->error, false);
    return x->outcome;
}

bool ResultDatabase::updateResult(const ResultFields &fields, const QDateTime &saveTime)
{
    const auto x = exchange();
    x->fields = fields;
    x->saveTime = saveTime;
    if (!runBounded(x, updateCarOutsideRow, true))
        return false;
    if (x->updated)
        qCInfo(lcPlatform) << "result database updated," << x->rows << "row(s)";
    else
        qCWarning(lcPlatform) << "result database update failed:" << BoundedCall::excerpt(x->error);
    // Reported whenever an error text remains, even after an update that succeeded.
    if (x->error.size() > 4)
        critical(QStringLiteral("保存数据"), x->error, true);
    return x->updated;
}
