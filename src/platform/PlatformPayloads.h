#pragma once

#include <QByteArray>
#include <QString>

// The XML documents the station sends in the "xmlDoc" string of the platform's
// outService operation, and the text conversions of the request fields.
class PlatformPayloads
{
public:
    // Interface ids of the two calls.
    static QString queryInterfaceId(); // "A902973"
    static QString writeInterfaceId(); // "B001212"

    struct WriteValues {
        QString lsh; // serial number
        QString clsbdh; // chassis number
        QString jyjgbh; // inspection-body code
        QString wheelbase; // measured axle distance 1-2
        QString height; // measured height
        QString width; // measured width
        QString length; // measured length
        QString weight; // reference weight
        QString zt;
        QString bz;
    };

    // The job query for one serial number. The serial number is XML-escaped,
    // so an ordinary one travels unchanged and none can alter the document.
    static QString queryPayload(const QString &serialNumber);
    // The result document; lsh, clsbdh, jyjgbh, height, width, length and bz
    // are percent-encoded UTF-8, the others XML-escaped.
    static QString writePayload(const WriteValues &values);

    // UTF-8 bytes, every byte but letters, digits and "-._~" as "%XX".
    static QString percentEncode(const QString &text);
    static QString percentDecode(const QString &text);
    // An identification field as it goes on the wire: characters outside
    // Latin-1 become "?"; returned as UTF-8 for the SOAP runtime.
    static QByteArray latin1Field(const QString &text);
};
