#include "platform/PlatformWebService.h"

#include "foundation/LoggingCategories.h"
#include "foundation/UserDefaults.h"
#include "foundation/UserSettings.h"
#include "platform/BoundedCall.h"
#include "platform/PlatformAnswer.h"

#include "PlatformSoapCdtOutNewAccessHttpBindingProxy.h"

extern SOAP_NMAC struct Namespace namespaces[];

#include <string>
#include <vector>

namespace {

QString userSetting(const char *key)
{
    const QString k = QStringLiteral("V1.0/") + QLatin1String(key);
    return UserSettings::value(k, UserDefaults::value(k)).toString();
}

} // namespace

// The proxy and the namespace table it sends with: the service's namespace
// comes from the settings, the other prefixes are the SOAP 1.1 standard ones.
struct PlatformWebService::Call {
    // Text fields are UTF-8 in and out.
    PlatformSoap::CdtOutNewAccessHttpBindingProxy proxy { SOAP_C_UTFSTRING, SOAP_C_UTFSTRING };
    QByteArray namespaceUri;
    std::vector<Namespace> namespaces;

    explicit Call(const QString &serviceNamespace)
        : namespaceUri(serviceNamespace.toUtf8())
    {
        // The runtime's global table (soap/SoapNamespaces.cpp) holds the
        // standard prefixes; the proxy's own adds the service's.
        const Namespace *table = proxy.soap->namespaces ? proxy.soap->namespaces : ::namespaces;
        for (const Namespace *n = table; n && n->id; ++n) {
            Namespace entry = *n;
            entry.out = nullptr;
            if (qstrcmp(n->id, "ns1") == 0 && !namespaceUri.isEmpty()) {
                entry.ns = namespaceUri.constData();
                entry.in = nullptr;
            }
            namespaces.push_back(entry);
        }
        namespaces.push_back(Namespace { nullptr, nullptr, nullptr, nullptr });
        soap_set_namespaces(proxy.soap, namespaces.data());
    }

    // Every limit of the runtime at the call's own limit (negative values are
    // microseconds), so that even an abandoned call ends soon; an answer
    // larger than the answer limit is refused.
    void limitTo(int limitMs)
    {
        const int microseconds = -qMax(1, limitMs) * 1000;
        proxy.soap->connect_timeout = microseconds;
        proxy.soap->send_timeout = microseconds;
        proxy.soap->recv_timeout = microseconds;
        proxy.soap->transfer_timeout = microseconds;
        proxy.soap->recv_maxlength = BoundedCall::AnswerLimitBytes;
    }
};

// One outService call: the request's texts, the proxy and what came back,
// owned together so that the call's thread may outlive the caller's wait.
struct PlatformWebService::Exchange {
    Call call;
    std::string jkid, xlh, yhbz, dwmc = "YY", dwjgdm, yhxm = "YY", zdbs, xmlDoc;
    QByteArray endpoint;
    int status = SOAP_OK;
    std::optional<std::string> answer;

    explicit Exchange(const QString &serviceNamespace)
        : call(serviceNamespace)
    { }

    void run()
    {
        PlatformSoap::_ns1__outService request;
        request.jkid = &jkid;
        request.xlh = &xlh;
        request.yhbz = &yhbz;
        request.dwmc = &dwmc;
        request.dwjgdm = &dwjgdm;
        request.yhxm = &yhxm;
        request.zdbs = &zdbs;
        request.xmlDoc = &xmlDoc;
        PlatformSoap::_ns1__outServiceResponse response;
        auto &proxy = call.proxy;
        status = proxy.outService(
            endpoint.isEmpty() ? nullptr : endpoint.constData(), "", &request, response);
        if (status == SOAP_OK)
            answer = response.outServiceResult ? *response.outServiceResult : std::string();
        proxy.destroy();
    }
};

PlatformWebService::Settings PlatformWebService::Settings::load()
{
    Settings s;
    s.endpoint = userSetting("Endpoint");
    s.namespaceUri = userSetting("WebNamespace");
    s.interfaceSerial = userSetting("Jkxlh");
    s.limitMs = BoundedCall::configuredLimitMs();
    return s;
}

PlatformWebService::PlatformWebService(QObject *parent)
    : PlatformWebService(Settings::load(), parent)
{ }

PlatformWebService::PlatformWebService(const Settings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    if (m_settings.limitMs <= 0)
        m_settings.limitMs = BoundedCall::configuredLimitMs();
}

PlatformWebService::~PlatformWebService() = default;

QString PlatformWebService::inspectionBodyCode()
{
    return userSetting("Jyjgbh");
}

void PlatformWebService::inform(const QString &title, const QString &text)
{
    PlatformMessage m;
    m.icon = PlatformMessage::Icon::Information;
    m.title = title;
    m.text = text;
    emit message(m);
}

std::optional<QString> PlatformWebService::callOutService(const QString &interfaceId,
    const QString &document, const QString &operatorName, const QString &stationIp)
{
    m_lastAnswerCode.clear();
    auto exchange = std::make_shared<Exchange>(m_settings.namespaceUri);
    exchange->call.limitTo(m_settings.limitMs);
    exchange->jkid = PlatformPayloads::latin1Field(interfaceId).toStdString();
    exchange->xlh = PlatformPayloads::latin1Field(m_settings.interfaceSerial).toStdString();
    exchange->yhbz = PlatformPayloads::latin1Field(operatorName).toStdString();
    exchange->dwjgdm = PlatformPayloads::latin1Field(inspectionBodyCode()).toStdString();
    exchange->zdbs = PlatformPayloads::latin1Field(stationIp).toStdString();
    exchange->xmlDoc = document.toUtf8().toStdString();
    exchange->endpoint = m_settings.endpoint.toUtf8();

    if (!BoundedCall::run([exchange] { exchange->run(); }, m_settings.limitMs)) {
        qCWarning(lcPlatform) << "the platform did not answer within" << m_settings.limitMs
                              << "ms; the call is abandoned";
        m_lastStatus = SOAP_EOF;
        return std::nullopt;
    }
    m_lastStatus = exchange->status;
    if (!exchange->answer)
        return std::nullopt;
    if (qint64(exchange->answer->size()) > BoundedCall::AnswerLimitBytes) {
        qCWarning(lcPlatform) << "platform answer of" << exchange->answer->size()
                              << "bytes refused";
        m_lastStatus = SOAP_EOM;
        return std::nullopt;
    }
    return QString::fromUtf8(exchange->answer->data(), qsizetype(exchange->answer->size()));
}

bool PlatformWebService::queryVehicleInfoByWebService(const QString &serialNumber,
    const QString &operatorName, const QString &stationIp, const QString &currentPlate,
    VehicleJob &job)
{
    const QString payload = PlatformPayloads::queryPayload(serialNumber);
    const auto text
        = callOutService(PlatformPayloads::queryInterfaceId(), payload, operatorName, stationIp);
    if (!text) {
        qCWarning(lcPlatform) << "Error code:" << m_lastStatus;
        inform(QStringLiteral("error"),
            QStringLiteral("无法连接服务器")
                + QStringLiteral("Error code: %1\n").arg(m_lastStatus));
        return false;
    }
    const PlatformAnswer answer = PlatformAnswer::parse(*text);
    if (answer.status == PlatformAnswer::Status::ParseError) {
        inform(QStringLiteral("error"),
            QStringLiteral("parse file failed at line row and column")
                + QString::number(answer.errorLine) + u',' + QString::number(answer.errorColumn));
        return false;
    }
    if (answer.status == PlatformAnswer::Status::NullDocument) {
        inform(QStringLiteral("title"), QStringLiteral("document is null!"));
        return false;
    }
    qCInfo(lcPlatform) << "query answer" << answer.rootName << "code" << answer.code;
    m_lastAnswerCode = answer.code;
    if (answer.code == QLatin1String("1")) {
        job = answer.vehicleJob(currentPlate);
        return true;
    }
    if (answer.code == QLatin1String("-1")) {
        inform(QStringLiteral("提示"),
            QStringLiteral("eCode: %1\n%2\n%3\n")
                .arg(QString::number(m_lastStatus), BoundedCall::excerpt(payload),
                    BoundedCall::excerpt(PlatformPayloads::percentDecode(*text))));
        return false;
    }
    return true;
}

QString PlatformWebService::uploadResultByWebService(const PlatformPayloads::WriteValues &values,
    const QString &operatorName, const QString &stationIp)
{
    const auto text = callOutService(PlatformPayloads::writeInterfaceId(),
        PlatformPayloads::writePayload(values), operatorName, stationIp);
    if (!text) {
        qCWarning(lcPlatform) << "result write failed, SOAP status" << m_lastStatus;
        return QStringLiteral("不能连接服务器");
    }
    const PlatformAnswer answer = PlatformAnswer::parse(*text);
    if (answer.status == PlatformAnswer::Status::ParseError)
        return QStringLiteral("无法解析数据");
    if (answer.status == PlatformAnswer::Status::NullDocument)
        return QStringLiteral("无返回数据");
    qCInfo(lcPlatform) << "write answer" << answer.rootName << "code" << answer.code;
    m_lastAnswerCode = answer.code;
    return answer.code;
}
