#pragma once

#include "platform/VehicleJob.h"

#include <QByteArray>
#include <QString>

// The answer document of the platform's outService operation: root element
// "root", the result code in the first "code" child of the root's first child
// (the header), and for job queries the vehicle in the first child of "body".
class PlatformAnswer
{
public:
    enum class Status { Parsed, ParseError, NullDocument };

    struct Vehicle {
        QString hphm; // plate
        QString hpzl; // plate type
        QString clpp1; // brand
        QString clxh; // model
        QString clsbdh; // vehicle identification number
        QString fdjh; // engine number
        QString cllx; // vehicle type
        QString csys; // body colour
        QString syr; // owner, percent-decoded
        QString cwkc, cwkk, cwkg; // registered length, width, height
        QString zbzl; // curb weight
        QString zj; // wheelbase
        QString hxnbcd, hxnbkd, hxnbgd; // cargo-box inner length, width, height
    };

    Status status = Status::NullDocument;
    int errorLine = 0;
    int errorColumn = 0;
    QString rootName;
    QString code;
    Vehicle vehicle;

    // Parses the answer text (the decoded "outServiceResult" string).
    static PlatformAnswer parse(const QString &document);

    // The job fields a query answer of code "1" fills. The plate is taken only
    // when the plate field holds fewer than 5 characters.
    VehicleJob vehicleJob(const QString &currentPlate) const;
};
