#pragma once

#include "platform/PlatformMessage.h"
#include "platform/PlatformPayloads.h"
#include "platform/ResultFields.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class PlatformWebService;

// Returns a result through the channels its job came from. Each channel is
// independent: a failure is reported and the others go on.
//  - the result file, when the result is shown, in command-file mode;
//  - the platform write, while saving, in platform network mode, before the
//    local row;
//  - the result-database update, while saving, after the local row, when the
//    result database is configured.
class ResultUpload : public QObject
{
    Q_OBJECT

public:
    // webService may be null: the platform write then fails.
    explicit ResultUpload(PlatformWebService *webService, QObject *parent = nullptr);

    // Replaces "TestResult.flag" in the command folder; the pass flags are
    // judged when "Calibration/MeasureEnd" is 1. A failure is reported.
    bool writeResultFile(const ResultFields &fields, const QString &commandFolder);

    // The values of the platform write: the reference weight goes as "Weight".
    static PlatformPayloads::WriteValues writeValues(
        const ResultFields &fields, const QString &inspectionBodyCode);

    // Sends the result to the platform; returns the answer's code or the
    // failure text. Anything but "1" is reported in local control mode.
    QString uploadResult(const ResultFields &fields, const QString &operatorName,
        const QString &stationIp, bool remoteControl);

    // True when "ResultDB/IP" has at least 7 characters and "ResultDB/DBName"
    // is set.
    static bool resultDatabaseConfigured();
    // Writes the result into the job's row of the result database; failures
    // are reported in both control modes.
    bool updateResultDatabase(const ResultFields &fields, const QDateTime &saveTime);

signals:
    void message(const PlatformMessage &message);

private:
    PlatformWebService *m_webService;
};
