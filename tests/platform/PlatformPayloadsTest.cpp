/*
 * Checks the request texts that PlatformPayloads builds, its percent and Latin-1 helpers, and how
 * PlatformAnswer::parse reads an answer and turns it into a VehicleJob. queryAnswer wraps a code
 * and an optional body in the answer's root/head layout. vehicleBody supplies a full vehicle
 * record whose owner field syr is percent-encoded. Exact request texts are compared where known,
 * and hostile values are parsed back with QDomDocument to show they stay text. Malformed answers
 * are checked to give ParseError with an empty code and vehicle.
 */
#include "platform/PlatformPayloads.h"
#include "platform/PlatformAnswer.h"

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

// An unset optional shows as "<unset>", so a missing field differs from an empty one in the test's
// failure output.
QString str(const std::optional<QString> &v)
{
    return v.value_or(QStringLiteral("<unset>"));
}

// With the default empty body, the answer has a head only, which is how the "-1" case is built.
QString queryAnswer(const QString &code, const QString &body = QString())
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><head><code>") + code
        + QStringLiteral("</code><message>x</message></head>") + body + QStringLiteral("</root>");
}

QString vehicleBody()
{
    return QStringLiteral(
        "<body><vehicle><hphm>苏E12345</hphm><hpzl>01</hpzl><clpp1>解放</clpp1><clxh>CA1250</clxh>"
        "<clsbdh>LFWSRXSJ1JAD12345</clsbdh><fdjh>E7788</fdjh><cllx>H21 中型普通货车</cllx>"
        "<csys>A</csys><syr>%E8%8B%8F%E5%B7%9E%E8%BF%90%E8%BE%93</syr><cwkc>8995</cwkc>"
        "<cwkk>2490</cwkk><cwkg>3350</cwkg><zbzl>7800</zbzl><zj>4700</zj><hxnbcd>6200</hxnbcd>"
        "<hxnbkd>2350</hxnbkd><hxnbgd>600</hxnbgd></vehicle></body>");
}

TEST(PlatformPayloadsTest, QueryPayloadCarriesTheSerialNumber)
{
    EXPECT_EQ(PlatformPayloads::queryPayload("20260512001"),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><QueryCondition><lsh>20260512001</lsh>"
        "</QueryCondition></root>");

    // Quotes and angle brackets cannot alter the document: it still has the one
    // lsh element, holding the serial number as typed.
    const QString hostile = QStringLiteral("1</lsh><lsh>2\"' & <x/>");
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(PlatformPayloads::queryPayload(hostile)));
    const QDomElement condition = doc.documentElement().firstChildElement("QueryCondition");
    EXPECT_EQ(condition.childNodes().count(), 1);
    EXPECT_EQ(condition.firstChildElement("lsh").text(), hostile);
}

TEST(PlatformPayloadsTest, WritePayloadEncodesItsValues)
{
    PlatformPayloads::WriteValues v;
    // The expected text shows lsh passed through unchanged while clsbdh is percent-encoded: space
    // becomes %20 and slash becomes %2F. Cslx is always 1, and an unset zt or bz gives an empty
    // element.
    v.lsh = "2026-05_12.001~";
    v.clsbdh = "LFW 123/中";
    v.jyjgbh = "3201000001";
    v.wheelbase = "4700";
    v.height = "3350";
    v.width = "2490";
    v.length = "8995";
    v.weight = "7800";
    EXPECT_EQ(PlatformPayloads::writePayload(v),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><WriteCondition>"
        "<lsh>2026-05_12.001~</lsh><clsbdh>LFW%20123%2F%E4%B8%AD</clsbdh><Cslx>1</Cslx>"
        "<jyjgbh>3201000001</jyjgbh><wheelbase>4700</wheelbase><height>3350</height>"
        "<width>2490</width><length>8995</length><Weight>7800</Weight><zt></zt><bz></bz>"
        "</WriteCondition></root>");

    // The unencoded values are escaped, so the document stays well-formed.
    v.wheelbase = "<a>";
    v.weight = "&";
    v.zt = "\"";
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(PlatformPayloads::writePayload(v)));
    const QDomElement c = doc.documentElement().firstChildElement("WriteCondition");
    // Eleven elements: lsh, clsbdh, Cslx, jyjgbh, wheelbase, height, width, length, Weight, zt and
    // bz. A value that broke out of its element would change this count.
    EXPECT_EQ(c.childNodes().count(), 11);
    EXPECT_EQ(c.firstChildElement("wheelbase").text(), "<a>");
    EXPECT_EQ(c.firstChildElement("Weight").text(), "&");
}

TEST(PlatformPayloadsTest, TextConversions)
{
    EXPECT_EQ(PlatformPayloads::percentEncode("中"), "%E4%B8%AD");
    // Letters, digits and -._~ stay as they are; space, plus and percent are encoded.
    EXPECT_EQ(PlatformPayloads::percentEncode("aZ09-._~ +%"), "aZ09-._~%20%2B%25");
    EXPECT_EQ(PlatformPayloads::percentDecode("%E4%B8%AD%20x"), "中 x");
    EXPECT_EQ(PlatformPayloads::latin1Field("admin"), "admin");
    // Per the expected bytes, a character outside Latin-1 becomes '?'.
    EXPECT_EQ(
        PlatformPayloads::latin1Field(QStringLiteral("Müller张")), QByteArray("M\xc3\xbcller?"));
}

TEST(PlatformAnswerTest, QueryAnswerWithCodeOneFillsTheJob)
{
    const PlatformAnswer a = PlatformAnswer::parse(queryAnswer("1", vehicleBody()));
    ASSERT_EQ(a.status, PlatformAnswer::Status::Parsed);
    EXPECT_EQ(a.rootName, "root");
    EXPECT_EQ(a.code, "1");
    EXPECT_EQ(a.vehicle.syr, "苏州运输");

    // The argument is the plate field's current text. An empty one lets the answer's plate
    // through; zj fills the first axle distance only, and hxnbgd fills both cargoHeight and
    // sideBoard.
    const VehicleJob job = a.vehicleJob("");
    EXPECT_EQ(str(job.plate), "苏E12345");
    EXPECT_EQ(str(job.vin), "LFWSRXSJ1JAD12345");
    EXPECT_EQ(str(job.category), "H21 中型普通货车");
    EXPECT_EQ(job.categoryKind, VehicleJob::CategoryKind::EditText);
    EXPECT_EQ(str(job.owner), "苏州运输");
    EXPECT_EQ(str(job.length), "8995");
    EXPECT_EQ(str(job.width), "2490");
    EXPECT_EQ(str(job.height), "3350");
    EXPECT_EQ(str(job.weight), "7800");
    EXPECT_EQ(str(job.axleDistances[0]), "4700");
    EXPECT_FALSE(job.axleDistances[1].has_value());
    EXPECT_EQ(str(job.cargoLength), "6200");
    EXPECT_EQ(str(job.cargoWidth), "2350");
    EXPECT_EQ(str(job.cargoHeight), "600");
    EXPECT_EQ(str(job.sideBoard), "600");
    // Not shown: plate type, serial number, count.
    EXPECT_FALSE(job.plateType.has_value());
    EXPECT_FALSE(job.serialNumber.has_value());

    // A plate field of five characters or more keeps its plate.
    EXPECT_FALSE(a.vehicleJob("苏E1234").plate.has_value());
    EXPECT_EQ(str(a.vehicleJob("苏E12").plate), "苏E12345");
}

TEST(PlatformAnswerTest, CodesAndBrokenAnswers)
{
    EXPECT_EQ(PlatformAnswer::parse(queryAnswer("0", vehicleBody())).code, "0");
    EXPECT_EQ(PlatformAnswer::parse(queryAnswer("-1")).code, "-1");
    // The code is looked up in the first child only.
    EXPECT_EQ(PlatformAnswer::parse("<root><a/><head><code>1</code></head></root>").code, "");

    // The cases are an empty text, text that is not XML, an unclosed root, a mismatched end tag
    // and two root elements.
    const QString broken[] = {
        QString(),
        QStringLiteral("not xml"),
        QStringLiteral("<root><head><code>1</code></head>"),
        QStringLiteral("<root><head><code>1</head></root>"),
        QStringLiteral("<root></root><root/>"),
    };
    for (const QString &text : broken) {
        SCOPED_TRACE(text.toStdString());
        const PlatformAnswer a = PlatformAnswer::parse(text);
        EXPECT_EQ(a.status, PlatformAnswer::Status::ParseError);
        EXPECT_TRUE(a.code.isEmpty());
        EXPECT_TRUE(a.vehicle.hphm.isEmpty());
    }
    // The mismatched </hea> is on the third line of the text; only the line is pinned, while the
    // column just has to be positive.
    const PlatformAnswer a = PlatformAnswer::parse("<root>\n<head>\n<code>1</code></hea></root>");
    EXPECT_EQ(a.errorLine, 3);
    EXPECT_GT(a.errorColumn, 0);
}

} // namespace
