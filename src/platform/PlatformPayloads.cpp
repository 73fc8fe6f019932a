/*
 * Builds the query and write XML documents by plain string concatenation, each field escaped on
 * its own, and holds the percent and Latin-1 conversions the request fields use.
 */
#include "platform/PlatformPayloads.h"

#include <QUrl>

QString PlatformPayloads::queryInterfaceId()
{
    return QStringLiteral("A902973");
}

QString PlatformPayloads::writeInterfaceId()
{
    return QStringLiteral("B001212");
}

QString PlatformPayloads::queryPayload(const QString &serialNumber)
{
    // toHtmlEscaped turns <, >, & and " into entities, so a serial number cannot close the lsh
    // element.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><root><QueryCondition><lsh>")
        + serialNumber.toHtmlEscaped() + QStringLiteral("</lsh></QueryCondition></root>");
}

QString PlatformPayloads::writePayload(const WriteValues &v)
{
    QString doc
        = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><WriteCondition><lsh>");
    // Percent-encoded text holds only ASCII letters, digits, "-._~" and "%", so it needs no XML
    // escaping; "A B" goes out as "A%20B".
    doc += percentEncode(v.lsh);
    doc += QStringLiteral("</lsh><clsbdh>") + percentEncode(v.clsbdh);
    // Cslx is always sent as 1.
    doc += QStringLiteral("</clsbdh><Cslx>1</Cslx><jyjgbh>") + percentEncode(v.jyjgbh);
    doc += QStringLiteral("</jyjgbh><wheelbase>") + v.wheelbase.toHtmlEscaped();
    doc += QStringLiteral("</wheelbase><height>") + percentEncode(v.height);
    doc += QStringLiteral("</height><width>") + percentEncode(v.width);
    doc += QStringLiteral("</width><length>") + percentEncode(v.length);
    doc += QStringLiteral("</length><Weight>") + v.weight.toHtmlEscaped();
    doc += QStringLiteral("</Weight><zt>") + v.zt.toHtmlEscaped();
    doc += QStringLiteral("</zt><bz>") + percentEncode(v.bz);
    doc += QStringLiteral("</bz></WriteCondition></root>");
    return doc;
}

QString PlatformPayloads::percentEncode(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString PlatformPayloads::percentDecode(const QString &text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

QByteArray PlatformPayloads::latin1Field(const QString &text)
{
    // toLatin1 replaces characters outside Latin-1 with "?"; a Latin-1 letter such as "é" survives
    // and becomes two UTF-8 bytes.
    return QString::fromLatin1(text.toLatin1()).toUtf8();
}
