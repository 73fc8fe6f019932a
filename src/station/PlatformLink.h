#pragma once

#include "platform/PlatformMessage.h"
#include "platform/ResultFields.h"
#include "platform/VehicleJob.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class PlatformWebService;
class ResultUpload;
class VehicleInfoQuery;

namespace Ui {
class NoFramMain;
}

// The main window's side of the links to the inspection line and the
// platform: the job query that fills the job fields, the checks before a
// measurement, and the result channels (result file, platform write, result
// database). It reads and fills the window's fields; what it has to say goes
// out as messages, which the window shows.
class PlatformLink : public QObject
{
    Q_OBJECT

public:
    PlatformLink(Ui::NoFramMain *ui, const QString &operatorName, QObject *parent = nullptr);
    ~PlatformLink() override;

    // The job of the serial number in le_Serialnumber from the configured
    // source, filled into the job fields. False when no query was made or no
    // command file was there.
    bool QueryVehicleInfo();
    // True once the platform has answered the job of the current vehicle.
    bool isVehicleInfoRetrieved() const { return m_vehicleInfoRetrieved; }
    void setVehicleInfoRetrieved(bool retrieved) { m_vehicleInfoRetrieved = retrieved; }

    // Takes (deletes) the command file before a measurement; a missing one is
    // reported and false.
    bool consumeCommandFile();

    // The result channels, each independent of the others.
    void writeCommandFileResult();
    void uploadToPlatform(bool remoteControl);
    void updateResultDatabase(const QDateTime &saveTime);

    // True while a call to the platform or the result database runs (the
    // window meanwhile handles no remote command and no command file).
    bool isBusy() const { return m_busyCalls > 0; }
    static QString busyText(); // "正在查询平台…"

    // The result fields as the window shows them.
    ResultFields resultFields() const;
    // Fills the job fields from a job; fields without a value keep their text.
    static void applyVehicleJob(Ui::NoFramMain &ui, const VehicleJob &job);

signals:
    void message(const PlatformMessage &message);
    // A call to the platform or the result database ended.
    void callEnded();

private:
    class BusyScope;

    Ui::NoFramMain *ui;
    QString m_operatorName;
    PlatformWebService *m_webService;
    VehicleInfoQuery *m_query;
    ResultUpload *m_upload;
    bool m_vehicleInfoRetrieved = false;
    int m_busyCalls = 0;
};
