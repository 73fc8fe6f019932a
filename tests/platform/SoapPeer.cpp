#include "SoapPeer.h"

#include "PlatformPeerCdtOutNewAccessHttpBindingService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <mutex>
#include <thread>

struct SoapPeer::State {
    PlatformPeer::CdtOutNewAccessHttpBindingService service { SOAP_C_UTFSTRING, SOAP_C_UTFSTRING };
    std::thread thread;
    std::atomic<bool> stop { false };
    int port = 0;
    mutable std::mutex mutex;
    std::string answer;
    std::optional<std::string> fault;
    std::vector<Request> requests;

    void loop()
    {
        while (!stop) {
            const SOAP_SOCKET s = service.accept();
            if (!soap_valid_socket(s)) {
                // Any other accept error ends the loop and the thread, while port keeps its value.
                if (service.soap->errnum == 0)
                    continue; // accept timed out: look at the stop flag again
                break;
            }
            service.serve();
            // Frees what gSOAP allocated for this request, including the answer string outService
            // created.
            service.destroy();
        }
    }
};

namespace {

SoapPeer::State *stateOf(struct soap *soap)
{
    return static_cast<SoapPeer::State *>(soap->user);
}

std::optional<std::string> text(const std::string *s)
{
    // A null pointer is a nil element and becomes std::nullopt.
    return s ? std::optional<std::string>(*s) : std::nullopt;
}

} // namespace

QString SoapPeer::Request::field(const std::string &name) const
{
    const auto it = fields.find(name);
    // Absent and nil fields both give a null QString.
    if (it == fields.end() || !it->second)
        return QString();
    return QString::fromStdString(*it->second);
}

SoapPeer::SoapPeer()
    : m_state(std::make_unique<State>())
{
    struct soap *soap = m_state->service.soap;
    // Lets the generated handlers find this State through stateOf.
    soap->user = m_state.get();
    soap->bind_flags = SO_REUSEADDR;
    soap->accept_timeout = -100000; // 100 ms, so that the loop can stop
    soap->recv_timeout = 30;
    soap->send_timeout = 30;
    // Port 0 lets the kernel pick a free port; on failure port stays 0, isListening is false and
    // no thread starts.
    if (!soap_valid_socket(m_state->service.bind("127.0.0.1", 0, 10)))
        return;
    sockaddr_in address {};
    socklen_t length = sizeof address;
    if (getsockname(soap->master, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_state->port = ntohs(address.sin_port);
    // The raw pointer stays valid because the destructor joins the thread before m_state is
    // destroyed.
    m_state->thread = std::thread([state = m_state.get()] { state->loop(); });
}

SoapPeer::~SoapPeer()
{
    m_state->stop = true;
    if (m_state->thread.joinable())
        m_state->thread.join();
}

bool SoapPeer::isListening() const
{
    return m_state->port > 0;
}

int SoapPeer::port() const
{
    return m_state->port;
}

QString SoapPeer::endpoint() const
{
    return QStringLiteral("http://127.0.0.1:%1/jcjklw/services/jcjkService?wsdl").arg(port());
}

void SoapPeer::answerWith(const QString &document)
{
    std::lock_guard lock(m_state->mutex);
    m_state->answer = document.toStdString();
    // answerWithFault leaves the answer in place, and a set fault wins until answerWith clears it.
    m_state->fault.reset();
}

void SoapPeer::answerWithFault(const QString &text)
{
    std::lock_guard lock(m_state->mutex);
    m_state->fault = text.toStdString();
}

std::vector<SoapPeer::Request> SoapPeer::requests() const
{
    std::lock_guard lock(m_state->mutex);
    // Returns a copy taken under the lock, since the server thread may append meanwhile.
    return m_state->requests;
}

// The operations of the generated service, answered from the peer's state.
namespace PlatformPeer {

int CdtOutNewAccessHttpBindingService::outService(
    _ns1__outService *request, _ns1__outServiceResponse &response)
{
    SoapPeer::State *state = stateOf(soap);
    std::lock_guard lock(state->mutex);
    SoapPeer::Request recorded;
    recorded.operation = "outService";
    recorded.fields = {
        { "jkid", text(request->jkid) },
        { "xlh", text(request->xlh) },
        { "yhbz", text(request->yhbz) },
        { "dwmc", text(request->dwmc) },
        { "dwjgdm", text(request->dwjgdm) },
        { "yhxm", text(request->yhxm) },
        { "zdbs", text(request->zdbs) },
        { "xmlDoc", text(request->xmlDoc) },
    };
    // The request is recorded before the fault check, so faulted calls show up in requests() too.
    state->requests.push_back(recorded);
    if (state->fault)
        return soap_senderfault(state->fault->c_str(), nullptr);
    response.outServiceResult = soap_new_std__string(soap);
    *response.outServiceResult = state->answer;
    return SOAP_OK;
}

int CdtOutNewAccessHttpBindingService::writeObjectOut(
    _ns1__writeObjectOut *, _ns1__writeObjectOutResponse &)
{
    // Only outService is served; the other operations always answer with a sender fault.
    return soap_senderfault("not offered by this peer", nullptr);
}

int CdtOutNewAccessHttpBindingService::outSyncService(
    _ns1__outSyncService *, _ns1__outSyncServiceResponse &)
{
    return soap_senderfault("not offered by this peer", nullptr);
}

} // namespace PlatformPeer
