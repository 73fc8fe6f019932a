/*
 * Sends the platform's outService SOAP requests through the generated proxy and turns the answers
 * into a vehicle job or a result code. Each call builds a shared Exchange holding the proxy, its
 * namespace table, the request strings and what came back. It hands that Exchange to
 * BoundedCall::run together with a cancel action that shuts down the Exchange's socket. CallSocket
 * wraps the runtime's open and close hooks so that cancel and close never race. callOutService
 * leaves the status, fault and answer code in members, which the query and upload methods and
 * callFailureText read afterwards.
 */
#include "platform/PlatformWebService.h"

#include "foundation/LoggingCategories.h"
#include "foundation/UserSettings.h"
#include "platform/BoundedCall.h"
#include "platform/PlatformAnswer.h"

#include "PlatformSoapCdtOutNewAccessHttpBindingProxy.h"

// The runtime's global namespace table; Call copies it when the proxy carries no table of its own.
extern SOAP_NMAC struct Namespace namespaces[];

#include <mutex>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace {

QString userSetting(const char *key)
{
    const QString k = QStringLiteral("V1.0/") + QLatin1String(key);
    return UserSettings::valueOrDefault(k).toString();
}

} // namespace

// The proxy and the namespace table it sends with: the service's namespace
// comes from the settings, the other prefixes are the SOAP 1.1 standard ones.
struct PlatformWebService::Call {
    // Text fields are UTF-8 in and out.
    PlatformSoap::CdtOutNewAccessHttpBindingProxy proxy { SOAP_C_UTFSTRING, SOAP_C_UTFSTRING };
    // Holds the bytes the ns1 entry points at, so it must stay alive as long as the table is in
    // use.
    QByteArray namespaceUri;
    // A copy of the table, ending in an entry of null pointers, that the proxy sends with.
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
            // Only the ns1 prefix gets the configured URI; with an empty setting it keeps the
            // table's own.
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
        // For example, limitMs 1500 gives -1500000, which is 1.5 s for each limit; a limit of 0 or
        // below is raised to 1 ms by qMax.
        const int microseconds = -qMax(1, limitMs) * 1000;
        proxy.soap->connect_timeout = microseconds;
        proxy.soap->send_timeout = microseconds;
        proxy.soap->recv_timeout = microseconds;
        proxy.soap->transfer_timeout = microseconds;
        // Bounds the received length at the same size callOutService checks the answer against.
        proxy.soap->recv_maxlength = BoundedCall::AnswerLimitBytes;
    }
};

namespace {

// The socket of a call, known to the caller so that a call over its limit can
// be ended from the caller's thread: its connection is shut down, which ends
// every wait of the runtime on it at once. The runtime opens and closes the
// socket through the hooks below; closing holds the lock, so a shutdown never
// meets a descriptor that was closed (and perhaps reused) meanwhile.
struct CallSocket {
    // Guards socket and cancelled, which both the caller's thread and the call's thread touch.
    std::mutex mutex;
    SOAP_SOCKET socket = SOAP_INVALID_SOCKET;
    bool cancelled = false;
    // The runtime's own hooks, saved by attach so the wrappers can call through to them.
    SOAP_SOCKET (*open)(struct soap *, const char *, const char *, int) = nullptr;
    int (*close)(struct soap *, SOAP_SOCKET) = nullptr;

    // Must run before the call starts; it takes over soap->user, through which the static hooks
    // find this object.
    void attach(struct soap *soap)
    {
        soap->user = this;
        open = soap->fopen;
        close = soap->fclosesocket;
        soap->fopen = &CallSocket::opened;
        soap->fclosesocket = &CallSocket::closed;
    }

    void cancel()
    {
        std::lock_guard lock(mutex);
        // The flag is set under the lock before any shutdown, so an open that has not yet checked
        // it refuses to connect.
        cancelled = true;
        if (soap_valid_socket(socket))
            ::shutdown(socket, SHUT_RDWR);
    }

    static SOAP_SOCKET opened(struct soap *soap, const char *endpoint, const char *host, int port)
    {
        auto *self = static_cast<CallSocket *>(soap->user);
        {
            // Cancelled before connecting: the call fails with a TCP error and no socket is
            // opened.
            std::lock_guard lock(self->mutex);
            if (self->cancelled) {
                soap->error = SOAP_TCP_ERROR;
                return SOAP_INVALID_SOCKET;
            }
        }
        // The connect runs without the lock, so a cancel is not held up while it waits.
        const SOAP_SOCKET s = self->open(soap, endpoint, host, port);
        std::lock_guard lock(self->mutex);
        self->socket = s;
        // Ended while it was connecting: it goes no further.
        if (self->cancelled && soap_valid_socket(s))
            ::shutdown(s, SHUT_RDWR);
        return s;
    }

    static int closed(struct soap *soap, SOAP_SOCKET s)
    {
        auto *self = static_cast<CallSocket *>(soap->user);
        std::lock_guard lock(self->mutex);
        // The socket is forgotten before the descriptor closes, under the same lock cancel takes,
        // so cancel shuts down only a descriptor that is still this call's.
        if (self->socket == s)
            self->socket = SOAP_INVALID_SOCKET;
        return self->close ? self->close(soap, s) : ::close(s);
    }
};

} // namespace

// One outService call: the request's texts, the proxy and what came back,
// owned together so that the call's thread may outlive the caller's wait.
struct PlatformWebService::Exchange {
    CallSocket socket; // outlives the proxy, which closes through it
    Call call;
    // dwmc and yhxm go out with a fixed value; callOutService fills the others.
    std::string jkid, xlh, yhbz, dwmc = "YY", dwjgdm, yhxm = "YY", zdbs, xmlDoc;
    QByteArray endpoint;
    int status = SOAP_OK;
    // Set only when the call succeeded; a success without outServiceResult gives an empty string.
    std::optional<std::string> answer;
    std::string fault;

    explicit Exchange(const QString &serviceNamespace)
        : call(serviceNamespace)
    {
        // The hooks go on once the proxy exists; from then on every connect and close of the call
        // passes through socket.
        socket.attach(call.proxy.soap);
    }

    void run()
    {
        // The request points at the Exchange's strings, which is why they live here and not with
        // the caller.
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
        // An empty endpoint is passed as null, so the proxy's default endpoint is used.
        status = proxy.outService(
            endpoint.isEmpty() ? nullptr : endpoint.constData(), "", &request, response);
        if (status == SOAP_OK) {
            answer = response.outServiceResult ? *response.outServiceResult : std::string();
        } else {
            // The fault text is copied before destroy, which frees the runtime data it lives in.
            const char **faultText = soap_faultstring(proxy.soap);
            if (faultText && *faultText)
                fault = *faultText;
        }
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

// A limit of zero or less falls back to the configured one.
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
    // Cleared first, so a call that fails before an answer is parsed leaves no stale code.
    m_lastAnswerCode.clear();
    // Because both lambdas share it, the Exchange stays alive while the call's thread still runs,
    // even after this method has returned.
    auto exchange = std::make_shared<Exchange>(m_settings.namespaceUri);
    exchange->call.limitTo(m_settings.limitMs);
    // Identification fields pass through latin1Field, where characters outside Latin-1 become "?";
    // the XML document goes out as UTF-8 unchanged.
    exchange->jkid = PlatformPayloads::latin1Field(interfaceId).toStdString();
    exchange->xlh = PlatformPayloads::latin1Field(m_settings.interfaceSerial).toStdString();
    exchange->yhbz = PlatformPayloads::latin1Field(operatorName).toStdString();
    exchange->dwjgdm = PlatformPayloads::latin1Field(inspectionBodyCode()).toStdString();
    exchange->zdbs = PlatformPayloads::latin1Field(stationIp).toStdString();
    exchange->xmlDoc = document.toUtf8().toStdString();
    exchange->endpoint = m_settings.endpoint.toUtf8();

    m_lastFault.clear();
    // A false result means the limit passed; the status is then set to SOAP_EOF, which
    // callFailureText reports as a connection closed before the answer.
    if (!BoundedCall::run(
            BoundedCall::Kind::Platform, [exchange] { exchange->run(); }, m_settings.limitMs,
            [exchange] { exchange->socket.cancel(); })) {
        qCWarning(lcPlatform) << "the platform did not answer within" << m_settings.limitMs
                              << "ms; the call is ended";
        m_lastStatus = SOAP_EOF;
        return std::nullopt;
    }
    m_lastStatus = exchange->status;
    m_lastFault = BoundedCall::excerpt(QString::fromUtf8(exchange->fault.c_str()));
    // There is no answer unless the call itself succeeded; the status and fault stored above say
    // why.
    if (!exchange->answer)
        return std::nullopt;
    // A second size check on the text itself; a refused answer is marked SOAP_EOM.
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
    const QString title = QStringLiteral("检索车辆");
    // Transport failure: the message text is built from the status and fault just stored.
    if (!text) {
        qCWarning(lcPlatform) << "vehicle query failed, SOAP status" << m_lastStatus << m_lastFault;
        inform(title, callFailureText());
        return false;
    }
    const PlatformAnswer answer = PlatformAnswer::parse(*text);
    if (answer.status == PlatformAnswer::Status::ParseError) {
        inform(title,
            QStringLiteral("检索车辆失败：平台服务的应答不是可读的XML文档（第%1行第%2列有误）。")
                .arg(answer.errorLine)
                .arg(answer.errorColumn));
        return false;
    }
    if (answer.status == PlatformAnswer::Status::NullDocument) {
        inform(title, QStringLiteral("检索车辆失败：平台服务没有返回数据。"));
        return false;
    }
    qCInfo(lcPlatform) << "query answer" << answer.rootName << "code" << answer.code;
    m_lastAnswerCode = answer.code;
    // Code "1" fills the job, the plate only under vehicleJob's five-character rule.
    if (answer.code == QLatin1String("1")) {
        job = answer.vehicleJob(currentPlate);
        return true;
    }
    // Code "-1" logs an excerpt of the request and shows an excerpt of the decoded answer.
    if (answer.code == QLatin1String("-1")) {
        qCWarning(lcPlatform).noquote()
            << "vehicle query refused; request:" << BoundedCall::excerpt(payload);
        inform(title,
            QStringLiteral("检索车辆失败：平台拒绝了流水号%1的查询（应答代码-1）。\n平台的应答：%2")
                .arg(serialNumber, BoundedCall::excerpt(PlatformPayloads::percentDecode(*text))));
        return false;
    }
    // Any other code returns true with job untouched; the code stays in m_lastAnswerCode.
    return true;
}

QString PlatformWebService::callFailureText() const
{
    const QString service = m_settings.endpoint.isEmpty()
        ? QStringLiteral("平台服务")
        : QStringLiteral("平台服务 %1 ").arg(m_settings.endpoint);
    QString cause;
    switch (m_lastStatus) {
    case SOAP_TCP_ERROR:
    case SOAP_SSL_ERROR:
        cause = QStringLiteral("网络连接失败，请检查平台地址、网络和平台服务是否运行");
        break;
    case SOAP_EOF:
        cause = QStringLiteral("连接在应答之前被关闭");
        break;
    case SOAP_FAULT:
    case SOAP_CLI_FAULT:
    case SOAP_SVR_FAULT:
        cause = QStringLiteral("平台服务报告了错误");
        break;
    default:
        // Statuses 100 to 599 are read as HTTP statuses, so 404 is reported as HTTP status 404;
        // other numbers are reported as gSOAP statuses.
        cause = m_lastStatus >= 100 && m_lastStatus < 600
            ? QStringLiteral("平台服务应答了HTTP状态%1").arg(m_lastStatus)
            : QStringLiteral("平台服务的应答不符合接口（gSOAP状态%1）").arg(m_lastStatus);
        break;
    }
    QString text = QStringLiteral("检索车辆失败：无法从%1取得车辆信息，%2。").arg(service, cause);
    // The fault text, already cut to an excerpt, is added on its own line.
    if (!m_lastFault.isEmpty())
        text += QStringLiteral("\n详细信息：%1").arg(m_lastFault);
    return text;
}

// Returns either one of three fixed failure texts or the answer's code, and shows no message
// itself.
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
