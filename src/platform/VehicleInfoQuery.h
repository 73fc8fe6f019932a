#pragma once

#include "platform/PlatformMessage.h"
#include "platform/PlatformModes.h"
#include "platform/ResultDatabase.h"
#include "platform/VehicleJob.h"

#include <QObject>
#include <QString>

#include <optional>

class PlatformWebService;

// Fetches the inspection job of a serial number from the source the modes and
// the station file choose: the line's result database when it is configured,
// else the command file in command-file mode, else (in local control mode)
// the platform web service.
class VehicleInfoQuery : public QObject
{
    Q_OBJECT

public:
    enum class Source { None, ResultDatabase, CommandFile, WebService };
    enum class Outcome { Ok, NoJob, Failed };

    struct Request {
        QString serialNumber;
        QString operatorName; // login name
        QString stationIp; // "V1.0/LocalIP" as on the settings page
        QString currentPlate; // the plate field: a platform plate fills only a short one
        QString commandFolder; // the command folder of the window
        PlatformModes modes;
    };

    struct Result {
        // What the query button reports: false for a missing command file, a
        // query made in no source, true otherwise (also after a reported failure).
        bool accepted = false;
        Source source = Source::None;
        Outcome outcome = Outcome::Failed;
        VehicleJob job; // the fields to fill; empty unless Ok
        // The window's vehicle-info-retrieved flag after the query: only the
        // web-service query sets it (true: the platform answered the job);
        // the other sources leave the flag as it is (no value).
        std::optional<bool> vehicleInfoRetrieved;
    };

    // webService may be null: the platform source then always fails.
    explicit VehicleInfoQuery(PlatformWebService *webService, QObject *parent = nullptr);

    static Source chooseSource(
        const ResultDatabase::Settings &database, const PlatformModes &modes);

    // A job with a control character in a field is refused (outcome Failed,
    // reported by a message naming the field).
    Result QueryVehicleInfo(const Request &request);
    static QString fieldWithControlCharacter(const VehicleJob &job);

    // The checks before a measurement starts. In command-file mode the command
    // file is taken (deleted); a missing one is reported and the measurement
    // still starts. In platform network mode a job not retrieved is reported
    // and the measurement does not start (false).
    bool checkMeasurementStart(
        const PlatformModes &modes, bool vehicleInfoRetrieved, const QString &commandFolder);

signals:
    void message(const PlatformMessage &message);

private:
    void inform(const QString &title, const QString &text);
    Result queryResultDatabase(const Request &request);
    Result queryCommandFile(const Request &request);
    Result queryWebService(const Request &request);
    Result refuseControlCharacters(Result result);

    PlatformWebService *m_webService;
};
