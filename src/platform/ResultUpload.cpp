/*
 * Delivers a finished result through three separate channels: the command folder's result file,
 * the platform web service and the result database. Each channel reports its own failure as a
 * PlatformMessage on the message signal and returns a status, so the caller decides whether to go
 * on. The platform write builds its payload with writeValues and counts only the answer "1" as
 * success.
 */
#include "platform/ResultUpload.h"

#include "foundation/LoggingCategories.h"
#include "platform/PlatformWebService.h"
#include "platform/ResultDatabase.h"
#include "platform/ResultFile.h"

ResultUpload::ResultUpload(PlatformWebService *webService, QObject *parent)
    : QObject(parent)
    , m_webService(webService)
{ }

bool ResultUpload::writeResultFile(const ResultFields &fields, const QString &commandFolder)
{
    // ResultFile::judgedFlags() decides whether the pass flags in the file are judged or all left
    // at 1.
    if (ResultFile::write(commandFolder, fields, ResultFile::judgedFlags()))
        return true;
    PlatformMessage m;
    m.icon = PlatformMessage::Icon::Information;
    m.title = QStringLiteral("警告");
    m.text = QStringLiteral("系统无法写入测量结果数据！");
    emit message(m);
    return false;
}

PlatformPayloads::WriteValues ResultUpload::writeValues(
    const ResultFields &fields, const QString &inspectionBodyCode)
{
    PlatformPayloads::WriteValues v;
    v.lsh = fields.serialNumber;
    v.clsbdh = fields.vin;
    v.jyjgbh = inspectionBodyCode;
    // Only the first axle distance is sent, and it goes as the wheelbase.
    v.wheelbase = fields.axleDistances[0];
    v.height = fields.height;
    v.width = fields.width;
    v.length = fields.length;
    v.weight = fields.referenceWeight;
    return v;
}

QString ResultUpload::uploadResult(const ResultFields &fields, const QString &operatorName,
    const QString &stationIp, bool remoteControl)
{
    // This failure text is preset, so with no web service the call takes the failure path: a
    // warning and, in local control, a message.
    QString answer = QStringLiteral("不能连接服务器");
    if (m_webService) {
        answer = m_webService->uploadResultByWebService(
            writeValues(fields, PlatformWebService::inspectionBodyCode()), operatorName, stationIp);
    }
    // Only the exact answer "1" counts as success. Any other code, or the failure text, is
    // returned unchanged to the caller.
    if (answer == QLatin1String("1"))
        qCInfo(lcPlatform) << "result uploaded to the platform";
    if (answer != QLatin1String("1")) {
        qCWarning(lcPlatform) << "platform refused or missed the result:" << answer;
        if (!remoteControl) {
            PlatformMessage m;
            m.icon = PlatformMessage::Icon::Information;
            m.title = QStringLiteral("上传数据");
            m.text = QStringLiteral("上传数据到服务器失败！");
            emit message(m);
        }
    }
    return answer;
}

bool ResultUpload::resultDatabaseConfigured()
{
    return ResultDatabase::Settings::load().isConfigured();
}

bool ResultUpload::updateResultDatabase(const ResultFields &fields, const QDateTime &saveTime)
{
    ResultDatabase database;
    // The database object lives only for this call. Its messages are forwarded while updateResult
    // runs, and the connection ends with the object.
    connect(&database, &ResultDatabase::message, this, &ResultUpload::message);
    return database.updateResult(fields, saveTime);
}
