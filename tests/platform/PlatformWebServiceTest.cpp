/*
 * Exercises PlatformWebService's SOAP query and result upload against SoapPeer, a local server
 * that records each request and replies with a set answer or a fault, and against DrippingPeer,
 * which answers too slowly or with too much. SetUp points UserSettings at the peer and stores the
 * serial key and the inspection body code; each test then makes calls and checks the return value,
 * the VehicleJob fields filled, the notices captured by Messages, and the request fields as the
 * peer decoded them. Later tests drive the same service through ResultUpload and VehicleInfoQuery,
 * and check that BoundedCall ends a call at its limit and leaves no call in flight.
 */
#include "DrippingPeer.h"
#include "PlatformTestSupport.h"
#include "SoapPeer.h"

#include "foundation/UserSettings.h"
#include "platform/BoundedCall.h"
#include "platform/PlatformPayloads.h"
#include "platform/PlatformWebService.h"
#include "platform/ResultUpload.h"
#include "platform/VehicleInfoQuery.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <functional>

#include "stdsoap2.h"

namespace {

using platformtest::Messages;
using platformtest::PlatformTest;
using platformtest::waitUntil;

// Builds a platform reply: a head with the given code and a fixed percent-encoded message, then
// the optional body placed inside root after the head. With an empty body the reply carries only
// the head, which the tests use for refusals and empty lookups.
QString answer(const QString &code, const QString &body = QString())
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><head><code>") + code
        + QStringLiteral("</code><message>%E6%88%90%E5%8A%9F</message></head>") + body
        + QStringLiteral("</root>");
}

// The plate and category are plain UTF-8 while the owner is percent-encoded, so the query test
// shows both forms reaching the job as readable text.
const char *const vehicleBodyXml
    = "<body><vehicle><hphm>苏E12345</hphm><clsbdh>LFW123</clsbdh>"
      "<cllx>H21 中型普通货车</cllx><syr>%E5%BC%A0%E4%B8%89</syr>"
      "<cwkc>8995</cwkc><cwkk>2490</cwkk><cwkg>3350</cwkg></vehicle></body>";

class PlatformWebServiceTest : public PlatformTest
{
protected:
    // ASSERT_TRUE in SetUp aborts the test if the peer could not listen. The endpoint, serial key
    // and inspection body code are written before any service is built;
    // InspectionBodyCodeIsReadAtEachCall shows that they are read again at each call.
    void SetUp() override
    {
        PlatformTest::SetUp();
        ASSERT_TRUE(peer.isListening());
        UserSettings::setValue("V1.0/Endpoint", peer.endpoint());
        UserSettings::setValue("V1.0/Jkxlh", "AB0123456789abcdef0123456789ABCDEF");
        UserSettings::setValue("V1.0/Jyjgbh", "3201000001");
    }

    SoapPeer peer;
};

TEST_F(PlatformWebServiceTest, QuerySendsTheIdentificationAndFillsTheJob)
{
    // Code 1 is the only code whose body reaches the job fields; QueryAnswersAndFailures confirms
    // this.
    peer.answerWith(answer("1", QString::fromUtf8(vehicleBodyXml)));
    PlatformWebService service;
    Messages messages(&service);
    VehicleJob job;
    ASSERT_TRUE(service.queryVehicleInfoByWebService(
        "20260512001", QStringLiteral("Müller张"), "192.168.1.20", "", job));
    EXPECT_TRUE(messages.received.isEmpty());
    EXPECT_EQ(job.plate.value_or(""), "苏E12345");
    EXPECT_EQ(job.vin.value_or(""), "LFW123");
    EXPECT_EQ(job.category.value_or(""), "H21 中型普通货车");
    // The percent-encoded owner in the body arrives decoded in the job.
    EXPECT_EQ(job.owner.value_or(""), "张三");
    EXPECT_EQ(job.length.value_or(""), "8995");

    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    const SoapPeer::Request &r = requests.front();
    EXPECT_EQ(r.operation, "outService");
    // The query uses this interface id; the upload uses B001212.
    EXPECT_EQ(r.field("jkid"), "A902973");
    EXPECT_EQ(r.field("xlh"), "AB0123456789abcdef0123456789ABCDEF");
    // The character outside Latin-1 in the operator name arrives as '?', while the Latin-1 umlaut
    // survives.
    EXPECT_EQ(r.field("yhbz"), QStringLiteral("Müller?")); // Latin-1 on the wire
    // dwmc and yhxm carry the same fixed value whatever the call passes in.
    EXPECT_EQ(r.field("dwmc"), "YY");
    EXPECT_EQ(r.field("dwjgdm"), "3201000001");
    EXPECT_EQ(r.field("yhxm"), "YY");
    EXPECT_EQ(r.field("zdbs"), "192.168.1.20");
    // The payload must match PlatformPayloads byte for byte, so any change to queryPayload changes
    // what the platform receives.
    EXPECT_EQ(r.field("xmlDoc"), PlatformPayloads::queryPayload("20260512001"));
    // Every field of the operation is sent with a value; none goes out as xsi:nil.
    for (const auto &[name, value] : r.fields)
        EXPECT_TRUE(value.has_value()) << name << " sent as nil";
}

TEST_F(PlatformWebServiceTest, InspectionBodyCodeIsReadAtEachCall)
{
    peer.answerWith(answer("0"));
    PlatformWebService service;
    VehicleJob job;
    service.queryVehicleInfoByWebService("1", "op", "ip", "", job);
    // Changed between the two calls on one service instance, so the second request can only carry
    // the new code if the setting is read again at call time.
    UserSettings::setValue("V1.0/Jyjgbh", "3201000002");
    service.queryVehicleInfoByWebService("1", "op", "ip", "", job);
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].field("dwjgdm"), "3201000001");
    EXPECT_EQ(requests[1].field("dwjgdm"), "3201000002");
}

TEST_F(PlatformWebServiceTest, QueryAnswersAndFailures)
{
    struct Case {
        const char *name;
        QString answer;
        bool fault;
        bool expected;
        QString title; // of the one message; empty: none
        QString textStart;
    };
    // Code 0 returns true but fills nothing and shows nothing. Code -1 returns false, and its
    // message names the serial number and the code before quoting the answer. A cut-off document
    // and an empty answer both fail as unreadable XML. A fault fails as a transport error that
    // names the endpoint.
    const Case cases[] = {
        { "code 0", answer("0", QString::fromUtf8(vehicleBodyXml)), false, true, {}, {} },
        { "code -1", answer("-1"), false, false, "检索车辆",
            "检索车辆失败：平台拒绝了流水号20260512001的查询（应答代码-1）。\n平台的应答：<?xml" },
        { "not xml", "<root><head><code>1</code>", false, false, "检索车辆",
            "检索车辆失败：平台服务的应答不是可读的XML文档（第" },
        { "empty answer", QString(), false, false, "检索车辆",
            "检索车辆失败：平台服务的应答不是可读的XML文档（第" },
        { "fault", QString(), true, false, "检索车辆",
            "检索车辆失败：无法从平台服务 http://127.0.0.1:" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault)
            peer.answerWithFault("refused");
        else
            peer.answerWith(c.answer);
        // A fresh service, listener and job for each case, so no notice or field carries over from
        // the case before.
        PlatformWebService service;
        Messages messages(&service);
        VehicleJob job;
        EXPECT_EQ(
            service.queryVehicleInfoByWebService("20260512001", "op", "ip", "", job), c.expected);
        // Nothing of an answer other than code 1 reaches the fields.
        EXPECT_FALSE(job.plate.has_value());
        EXPECT_FALSE(job.length.has_value());
        if (c.title.isEmpty()) {
            EXPECT_TRUE(messages.received.isEmpty());
        } else {
            ASSERT_EQ(messages.received.size(), 1);
            EXPECT_EQ(messages.received[0].title, c.title);
            EXPECT_TRUE(messages.received[0].text.startsWith(c.textStart))
                << messages.received[0].text.toStdString();
            // These notices go to the query's own window, not the main window.
            EXPECT_FALSE(messages.received[0].onMainWindow);
            // A sentence, not a bare code.
            EXPECT_FALSE(messages.received[0].text.contains("Error code"));
            EXPECT_FALSE(messages.received[0].text.contains("eCode"));
        }
    }
}

TEST_F(PlatformWebServiceTest, ClosedPortIsATransportError)
{
    // The probe takes a free ephemeral port and releases it when it leaves the scope. The endpoint
    // then names a port with nothing listening, so the connect is refused.
    int closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    PlatformWebService::Settings settings = PlatformWebService::Settings::load();
    settings.endpoint
        = QStringLiteral("http://127.0.0.1:%1/jcjklw/services/jcjkService?wsdl").arg(closedPort);
    PlatformWebService service(settings);
    Messages messages(&service);
    VehicleJob job;
    EXPECT_FALSE(service.queryVehicleInfoByWebService("1", "op", "ip", "", job));
    // SOAP_TCP_ERROR is the gSOAP status for a failed connect; lastStatus keeps the runtime's code
    // of the last call.
    EXPECT_EQ(service.lastStatus(), SOAP_TCP_ERROR);
    ASSERT_EQ(messages.received.size(), 1);
    EXPECT_TRUE(messages.received[0].text.startsWith(
        QStringLiteral("检索车辆失败：无法从平台服务 %1 取得车辆信息，网络连接失败，"
                       "请检查平台地址、网络和平台服务是否运行。")
            .arg(settings.endpoint)))
        << messages.received[0].text.toStdString();
    // An upload that cannot connect returns this fixed string instead of a code, the same value
    // the fault case of WriteSendsTheResultAndReturnsTheCode expects.
    EXPECT_EQ(service.uploadResultByWebService({}, "op", "ip"), "不能连接服务器");
}

// A platform that answers one byte now and then, or far too much at once:
// each call ends within its time limit, reported as a transport failure, and
// the caller's events keep flowing meanwhile.
TEST_F(PlatformWebServiceTest, DrippingAndFloodingPlatformsAreGivenUp)
{
    struct Case {
        const char *name;
        DrippingPeer::Mode mode;
        int minimumMs;
    };
    // A dripping peer keeps the call alive until the 1000 ms limit, so at least 900 ms must pass.
    // A flooding peer may be cut off as soon as the answer grows too large, so its minimum is 0.
    // Both must end well under 2500 ms.
    const Case cases[] = {
        { "dripping", DrippingPeer::Mode::Drip, 900 },
        { "flooding", DrippingPeer::Mode::Flood, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DrippingPeer hostile(c.mode);
        PlatformWebService::Settings settings = PlatformWebService::Settings::load();
        settings.endpoint = hostile.endpoint();
        settings.limitMs = 1000;
        PlatformWebService service(settings);
        Messages messages(&service);
        int ticks = 0;
        QTimer ticker;
        // At 50 ms a tick, a call of 900 ms or more yields about 18 ticks, so 10 or more means the
        // event loop kept running.
        ticker.setInterval(50);
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start();

        QElapsedTimer clock;
        clock.start();
        VehicleJob job;
        EXPECT_FALSE(service.queryVehicleInfoByWebService("1", "op", "ip", "", job));
        EXPECT_GE(clock.elapsed(), c.minimumMs);
        EXPECT_LT(clock.elapsed(), 2500);
        if (c.mode == DrippingPeer::Mode::Drip) {
            EXPECT_GE(ticks, 10); // the caller's timers went on during the call
        }
        EXPECT_NE(service.lastStatus(), SOAP_OK);
        ASSERT_EQ(messages.received.size(), 1);
        EXPECT_TRUE(messages.received[0].text.startsWith(QStringLiteral("检索车辆失败")));

        // The upload uses the same limit; it must also give up and return the connection-failure
        // string.
        clock.restart();
        EXPECT_EQ(service.uploadResultByWebService({}, "op", "ip"), "不能连接服务器");
        EXPECT_LT(clock.elapsed(), 2500);
    }
}

// A call over its limit is ended for good: the dripping connection is closed
// by the station at the limit, not left open for the runtime's own limits, the
// call's thread finishes, and the next call is made afresh (one at a time).
TEST_F(PlatformWebServiceTest, ACallOverItsLimitClosesItsConnection)
{
    DrippingPeer hostile(DrippingPeer::Mode::Drip, 100);
    PlatformWebService::Settings settings = PlatformWebService::Settings::load();
    settings.endpoint = hostile.endpoint();
    settings.limitMs = 1000;
    PlatformWebService service(settings);
    Messages messages(&service);
    // Three calls in a row: each must open a new connection and see it closed by the station
    // before the next call starts.
    for (int call = 1; call <= 3; ++call) {
        SCOPED_TRACE(call);
        VehicleJob job;
        EXPECT_FALSE(service.queryVehicleInfoByWebService("1", "op", "ip", "", job));
        // Well before the runtime's own limits would end the dripping answer.
        ASSERT_TRUE(waitUntil([&] { return hostile.closedByTheStation() == call; }, 20000));
        ASSERT_TRUE(waitUntil(
            [] { return BoundedCall::inFlight(BoundedCall::Kind::Platform) == 0; }, 20000));
        // One connection per call shows that no abandoned connection is reused or left behind.
        EXPECT_EQ(hostile.connections(), call);
    }
}

// The box of a refused query shows an excerpt of the answer, not all of it.
TEST_F(PlatformWebServiceTest, ARefusalShowsOnlyAnExcerptOfTheAnswer)
{
    // A 200000-character body followed by a tag: the message must stay under 600 characters, and
    // the tag, which lies past any excerpt taken from the start, must not appear.
    peer.answerWith(answer("-1",
        QStringLiteral("<body>") + QString(200000, u'A')
            + QStringLiteral("<img src=\"/dev/zero\"></body>")));
    PlatformWebService service;
    Messages messages(&service);
    VehicleJob job;
    EXPECT_FALSE(service.queryVehicleInfoByWebService("1", "op", "ip", "", job));
    ASSERT_EQ(messages.received.size(), 1);
    EXPECT_LT(messages.received[0].text.size(), 600);
    EXPECT_FALSE(messages.received[0].text.contains(QStringLiteral("<img")));
}

TEST_F(PlatformWebServiceTest, NamespaceComesFromTheSettings)
{
    // A peer that speaks the service description's namespace does not know an
    // operation in another one.
    peer.answerWith(answer("1"));
    PlatformWebService::Settings settings = PlatformWebService::Settings::load();
    // Only the namespace differs from the loaded defaults. The peer rejects the operation before
    // recording it, so the request list stays empty and lastStatus is non-zero.
    settings.namespaceUri = QStringLiteral("http://other.invalid/outService");
    PlatformWebService other(settings);
    VehicleJob job;
    EXPECT_FALSE(other.queryVehicleInfoByWebService("1", "op", "ip", "", job));
    EXPECT_NE(other.lastStatus(), 0);
    EXPECT_TRUE(peer.requests().empty());

    PlatformWebService byDefault;
    // The default namespace comes from Settings::load.
    EXPECT_EQ(byDefault.settings().namespaceUri, "http://platform.invalid/outService");
    EXPECT_TRUE(byDefault.queryVehicleInfoByWebService("1", "op", "ip", "", job));
}

TEST_F(PlatformWebServiceTest, WriteSendsTheResultAndReturnsTheCode)
{
    PlatformWebService service;
    ResultFields fields;
    // Angle brackets and both kinds of quote: the serial must reach the XML document as text. The
    // test reads it back by percent-decoding lsh.
    fields.serialNumber = QStringLiteral("2026<05>'12\"");
    fields.vin = QStringLiteral("LFW中");
    fields.length = "8990";
    fields.width = "2500";
    fields.height = "3340";
    // Only the first axle distance is sent, as wheelbase; the empty ones are not.
    fields.axleDistances = { "4705", "1350", "", "" };
    fields.referenceWeight = "7800";
    fields.weight = "7810";

    struct Case {
        const char *name;
        QString answer;
        bool fault;
        QString expected;
    };
    // The reply code is returned as a string unchanged ("1" or "0"). An unparseable answer returns
    // the parse-failure text, and a fault returns the connection-failure text.
    const Case cases[] = {
        { "accepted", answer("1"), false, "1" },
        { "refused", answer("0"), false, "0" },
        { "not xml", "<<<", false, "无法解析数据" },
        { "fault", QString(), true, "不能连接服务器" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault)
            peer.answerWithFault("refused");
        else
            peer.answerWith(c.answer);
        ResultUpload upload(&service);
        Messages messages(&upload);
        EXPECT_EQ(upload.uploadResult(fields, "op", "10.0.0.8", false), c.expected);
        // A notice for anything but "1" in local control mode, none in remote control.
        EXPECT_EQ(messages.received.size(), c.expected == "1" ? 0 : 1);
        if (!messages.received.isEmpty()) {
            EXPECT_EQ(messages.received[0].title, "上传数据");
            EXPECT_EQ(messages.received[0].text, "上传数据到服务器失败！");
        }
        // A second listener on the same upload, used for the remote-control call; uploadResult's
        // last argument selects that mode.
        Messages remote(&upload);
        upload.uploadResult(fields, "op", "10.0.0.8", true);
        EXPECT_TRUE(remote.received.isEmpty());
    }

    // The first recorded request is the accepted case's upload; all the cases send the same
    // fields.
    const auto requests = peer.requests();
    ASSERT_FALSE(requests.empty());
    const SoapPeer::Request &r = requests.front();
    EXPECT_EQ(r.field("jkid"), "B001212");
    EXPECT_EQ(r.field("zdbs"), "10.0.0.8");
    // The platform reads back exactly what was measured; the serial number's
    // quotes and brackets alter nothing in the document.
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(r.field("xmlDoc")));
    const QDomElement w = doc.documentElement().firstChildElement("WriteCondition");
    // WriteCondition must hold exactly 11 elements, so adding or dropping a field breaks the
    // platform's layout and this check.
    EXPECT_EQ(w.childNodes().count(), 11);
    EXPECT_EQ(
        PlatformPayloads::percentDecode(w.firstChildElement("lsh").text()), fields.serialNumber);
    // Non-ASCII text is sent as percent-encoded UTF-8.
    EXPECT_EQ(w.firstChildElement("clsbdh").text(), "LFW%E4%B8%AD");
    EXPECT_EQ(w.firstChildElement("jyjgbh").text(), "3201000001");
    EXPECT_EQ(w.firstChildElement("wheelbase").text(), "4705");
    EXPECT_EQ(w.firstChildElement("length").text(), "8990");
    EXPECT_EQ(w.firstChildElement("width").text(), "2500");
    EXPECT_EQ(w.firstChildElement("height").text(), "3340");
    // The reference weight goes to the platform, not the measured one.
    EXPECT_EQ(w.firstChildElement("Weight").text(), "7800");
    EXPECT_EQ(w.firstChildElement("Cslx").text(), "1");
}

TEST_F(PlatformWebServiceTest, JobQueryThroughThePlatform)
{
    // With no result database in the station file, the query falls through to the platform.
    platformtest::WorkingFolder folder; // no result database configured
    PlatformWebService service;
    VehicleInfoQuery query(&service);
    Messages messages(&query);
    VehicleInfoQuery::Request request;
    request.serialNumber = "20260512001";
    request.currentPlate = "苏E1"; // short: the platform's plate is taken
    // The command file is switched off so the web service is the only source tried.
    request.modes.commandFile = false;

    peer.answerWith(answer("1", QString::fromUtf8(vehicleBodyXml)));
    auto result = query.QueryVehicleInfo(request);
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.source, VehicleInfoQuery::Source::WebService);
    EXPECT_EQ(result.outcome, VehicleInfoQuery::Outcome::Ok);
    EXPECT_EQ(result.vehicleInfoRetrieved, true);
    EXPECT_EQ(result.job.plate.value_or(""), "苏E12345");
    EXPECT_TRUE(messages.received.isEmpty());

    // Code 0 is a successful lookup that found no job: the outcome is NoJob, and
    // vehicleInfoRetrieved stays true.
    peer.answerWith(answer("0"));
    result = query.QueryVehicleInfo(request);
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.outcome, VehicleInfoQuery::Outcome::NoJob);
    EXPECT_EQ(result.vehicleInfoRetrieved, true);

    // A failed query still answers true, with the two notices, and leaves the
    // job not retrieved.
    peer.answerWith(answer("-1"));
    result = query.QueryVehicleInfo(request);
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.outcome, VehicleInfoQuery::Outcome::Failed);
    EXPECT_EQ(result.vehicleInfoRetrieved, false);
    // The first notice is the service's refusal; the second is the query's own prompt.
    ASSERT_EQ(messages.received.size(), 2);
    EXPECT_EQ(messages.received[1].title, "提示");
    EXPECT_EQ(messages.received[1].text, "无法正常查询车辆登录信息，或不存在外廓尺寸检测项目！");

    // In remote-control mode with no other source nothing is asked.
    const size_t asked = peer.requests().size();
    request.modes.remoteControl = true;
    result = query.QueryVehicleInfo(request);
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(result.source, VehicleInfoQuery::Source::None);
    // The request count is unchanged, so no call reached the peer.
    EXPECT_EQ(peer.requests().size(), asked);
}

} // namespace
