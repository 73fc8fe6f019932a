/*
 * Fetches the vehicle job for a measurement from one source, chosen by chooseSource from the
 * result database settings and the platform modes. QueryVehicleInfo sends each fetched job through
 * refuseControlCharacters, so a job with a control character in any field is reported and replaced
 * by a failed, empty result. Messages from the web service and the result database are forwarded
 * on this object's message signal. checkMeasurementStart is the later gate: it consumes the
 * command file and, in platform network mode, needs the vehicleInfoRetrieved flag of the query.
 */
#include "platform/VehicleInfoQuery.h"

#include "foundation/LoggingCategories.h"
#include "platform/CommandFile.h"
#include "platform/PlatformWebService.h"

VehicleInfoQuery::VehicleInfoQuery(PlatformWebService *webService, QObject *parent)
    : QObject(parent)
    , m_webService(webService)
{
    // Forwarding is set up only when a web service exists; without one, queryWebService always
    // fails.
    if (m_webService)
        connect(m_webService, &PlatformWebService::message, this, &VehicleInfoQuery::message);
}

void VehicleInfoQuery::inform(const QString &title, const QString &text)
{
    PlatformMessage m;
    m.icon = PlatformMessage::Icon::Information;
    m.title = title;
    m.text = text;
    emit message(m);
}

// A configured result database takes precedence over every mode. Remote control without a command
// file has no source at all.
VehicleInfoQuery::Source VehicleInfoQuery::chooseSource(
    const ResultDatabase::Settings &database, const PlatformModes &modes)
{
    if (database.isConfigured())
        return Source::ResultDatabase;
    if (modes.commandFile)
        return Source::CommandFile;
    if (modes.remoteControl)
        return Source::None;
    return Source::WebService;
}

VehicleInfoQuery::Result VehicleInfoQuery::QueryVehicleInfo(const Request &request)
{
    const ResultDatabase::Settings database = ResultDatabase::Settings::load();
    switch (chooseSource(database, request.modes)) {
    case Source::ResultDatabase:
        return refuseControlCharacters(queryResultDatabase(request));
    case Source::CommandFile:
        return refuseControlCharacters(queryCommandFile(request));
    case Source::WebService:
        return refuseControlCharacters(queryWebService(request));
    case Source::None:
        break;
    }
    qCInfo(lcPlatform) << "remote-control mode without a job source: no query";
    // A default Result is returned, with none of the fields set here.
    return Result {};
}

// The name of the first job field holding a control character (a line break,
// a tab, ...); empty when there is none.
QString VehicleInfoQuery::fieldWithControlCharacter(const VehicleJob &job)
{
    // Each entry pairs the name shown in the message with a pointer into job; the table lives only
    // during this call.
    const std::pair<const char *, const std::optional<QString> *> fields[] = {
        { "检验流水号", &job.serialNumber },
        { "车牌号码", &job.plate },
        { "号牌种类", &job.plateType },
        { "底盘号码", &job.vin },
        { "车辆类型", &job.category },
        { "车主单位", &job.owner },
        { "检测次数", &job.checkCount },
        { "出厂长", &job.length },
        { "出厂宽", &job.width },
        { "出厂高", &job.height },
        { "出厂重量", &job.weight },
        { "货箱出厂长", &job.cargoLength },
        { "货箱出厂宽", &job.cargoWidth },
        { "货箱出厂高", &job.cargoHeight },
        { "栏板高度", &job.sideBoard },
        { "一二轴轴距", &job.axleDistances[0] },
        { "二三轴轴距", &job.axleDistances[1] },
        { "三四轴轴距", &job.axleDistances[2] },
        { "四五轴轴距", &job.axleDistances[3] },
    };
    for (const auto &[name, value] : fields) {
        // Fields the source left unset are skipped.
        if (!*value)
            continue;
        for (const QChar c : **value) {
            // Other_Control is the Unicode Cc category, for example '\n', '\t' and '\r'.
            if (c.category() == QChar::Other_Control)
                return QString::fromUtf8(name);
        }
    }
    return {};
}

// Job fields end up in file names, records and datagrams: a job with a
// control character in any field is refused as a whole.
VehicleInfoQuery::Result VehicleInfoQuery::refuseControlCharacters(Result result)
{
    // Only successful results are examined; NoJob and Failed pass through unchanged.
    if (result.outcome != Outcome::Ok)
        return result;
    const QString field = fieldWithControlCharacter(result.job);
    if (field.isEmpty())
        return result;
    qCWarning(lcPlatform).noquote() << "job refused: field" << field << "holds a control character";
    inform(QStringLiteral("提示"),
        QStringLiteral("检测信息的“%1”含有控制字符（换行、制表符等），本车检测信息未采用。")
            .arg(field));
    // Clearing vehicleInfoRetrieved makes checkMeasurementStart refuse a platform-network
    // measurement of the refused job.
    result.accepted = false;
    result.outcome = Outcome::Failed;
    result.job = VehicleJob {};
    if (result.vehicleInfoRetrieved)
        result.vehicleInfoRetrieved = false;
    return result;
}

VehicleInfoQuery::Result VehicleInfoQuery::queryResultDatabase(const Request &request)
{
    Result result;
    result.source = Source::ResultDatabase;
    // accepted stays true for the database source even when no job is found or the query fails.
    result.accepted = true;
    ResultDatabase database;
    connect(&database, &ResultDatabase::message, this, &VehicleInfoQuery::message);
    VehicleJob job;
    // The database object exists only for this query, and its messages are forwarded while it
    // runs.
    switch (database.queryVehicleInfo(request.serialNumber, job)) {
    case ResultDatabase::QueryOutcome::Found:
        result.outcome = Outcome::Ok;
        result.job = job;
        break;
    case ResultDatabase::QueryOutcome::NotFound:
        result.outcome = Outcome::NoJob;
        break;
    case ResultDatabase::QueryOutcome::Failed:
        result.outcome = Outcome::Failed;
        break;
    }
    return result;
}

VehicleInfoQuery::Result VehicleInfoQuery::queryCommandFile(const Request &request)
{
    Result result;
    result.source = Source::CommandFile;
    const bool present = CommandFile::exists(request.commandFolder);
    // The job is read only when the file exists; an empty optional means it is missing or
    // unreadable.
    const auto job = present ? CommandFile::readVehicleJob(request.commandFolder) : std::nullopt;
    if (!job) {
        if (present)
            qCWarning(lcPlatform) << "command file unreadable:"
                                  << CommandFile::path(request.commandFolder);
        // In auto-check mode the prompt is suppressed, only the warning is logged.
        if (!request.modes.autoCheck)
            inform(QStringLiteral("提示"),
                QStringLiteral("无法正常获取检查指令，请确定检查指令已发出！"));
        // A missing file means there is no job yet; a file that exists but cannot be read is a
        // failure.
        result.outcome = present ? Outcome::Failed : Outcome::NoJob;
        return result;
    }
    result.accepted = true;
    result.outcome = Outcome::Ok;
    result.job = *job;
    return result;
}

VehicleInfoQuery::Result VehicleInfoQuery::queryWebService(const Request &request)
{
    Result result;
    result.source = Source::WebService;
    result.accepted = true;
    VehicleJob job;
    bool retrieved = false;
    if (m_webService) {
        retrieved = m_webService->queryVehicleInfoByWebService(request.serialNumber,
            request.operatorName, request.stationIp, request.currentPlate, job);
    }
    result.vehicleInfoRetrieved = retrieved;
    if (!retrieved) {
        inform(QStringLiteral("提示"),
            QStringLiteral("无法正常查询车辆登录信息，或不存在外廓尺寸检测项目！"));
        result.outcome = Outcome::Failed;
        return result;
    }
    // m_webService is non-null here, because retrieved can only be true when it exists. An answer
    // code other than "1" gives NoJob with whatever job was returned.
    const bool filled = m_webService->lastAnswerCode() == QLatin1String("1");
    result.outcome = filled ? Outcome::Ok : Outcome::NoJob;
    result.job = job;
    return result;
}

bool VehicleInfoQuery::checkMeasurementStart(
    const PlatformModes &modes, bool vehicleInfoRetrieved, const QString &commandFolder)
{
    // A command file that cannot be consumed is only reported; the measurement may still start.
    if (modes.commandFile && !CommandFile::consume(commandFolder))
        inform(QStringLiteral("警告"), QStringLiteral("开始测量前，无法找的到指令信息！"));
    // In platform network mode a measurement needs vehicle information fetched from the platform;
    // in other modes this flag is not checked.
    if (modes.platformNetwork && !vehicleInfoRetrieved) {
        inform(QStringLiteral("提示"),
            QStringLiteral("联网测量前必须联网检索到本车辆信息，且确保有外廓尺寸检测项目！"));
        return false;
    }
    return true;
}
