/*
 * Turns the platform's answer text into a PlatformAnswer with QDomDocument and maps its vehicle
 * onto a VehicleJob; an element that is absent reads as an empty string, because text() of a null
 * element is empty.
 */
#include "platform/PlatformAnswer.h"

#include "platform/PlatformPayloads.h"

#include <QDomDocument>

PlatformAnswer PlatformAnswer::parse(const QString &text)
{
    PlatformAnswer answer;
    QDomDocument document;
    QString message;
    // On malformed XML only the status and the error position are set; rootName, code and vehicle
    // stay empty.
    if (!document.setContent(text, &message, &answer.errorLine, &answer.errorColumn)) {
        answer.status = Status::ParseError;
        return answer;
    }
    if (document.isNull()) {
        answer.status = Status::NullDocument;
        return answer;
    }
    answer.status = Status::Parsed;
    const QDomElement root = document.documentElement();
    answer.rootName = root.tagName();
    // The code is looked up under the root's first child node whatever that node's name is, so a
    // header under another tag still yields it.
    answer.code = root.firstChild().firstChildElement(QStringLiteral("code")).text();

    const QDomElement vehicle
        = root.firstChildElement(QStringLiteral("body")).firstChild().toElement();
    const auto field = [&](const char *name) {
        return vehicle.firstChildElement(QString::fromLatin1(name)).text();
    };
    Vehicle &v = answer.vehicle;
    v.hphm = field("hphm");
    v.hpzl = field("hpzl");
    v.clpp1 = field("clpp1");
    v.clxh = field("clxh");
    v.clsbdh = field("clsbdh");
    v.fdjh = field("fdjh");
    v.cllx = field("cllx");
    v.csys = field("csys");
    // Only the owner is percent-decoded; every other field is kept as the answer shows it.
    v.syr = PlatformPayloads::percentDecode(field("syr"));
    v.cwkc = field("cwkc");
    v.cwkk = field("cwkk");
    v.cwkg = field("cwkg");
    v.zbzl = field("zbzl");
    v.zj = field("zj");
    v.hxnbcd = field("hxnbcd");
    v.hxnbkd = field("hxnbkd");
    v.hxnbgd = field("hxnbgd");
    return answer;
}

VehicleJob PlatformAnswer::vehicleJob(const QString &currentPlate) const
{
    VehicleJob job;
    // An existing plate of five or more characters is kept: "AB12" (4 characters) is replaced by
    // hphm, "AB123" stays.
    if (currentPlate.size() < 5)
        job.plate = vehicle.hphm;
    job.vin = vehicle.clsbdh;
    job.category = vehicle.cllx;
    job.categoryKind = VehicleJob::CategoryKind::EditText;
    job.owner = vehicle.syr;
    job.length = vehicle.cwkc;
    job.width = vehicle.cwkk;
    job.height = vehicle.cwkg;
    job.weight = vehicle.zbzl;
    job.axleDistances[0] = vehicle.zj;
    job.cargoLength = vehicle.hxnbcd;
    job.cargoWidth = vehicle.hxnbkd;
    job.cargoHeight = vehicle.hxnbgd;
    job.sideBoard = vehicle.hxnbgd;
    return job;
}
