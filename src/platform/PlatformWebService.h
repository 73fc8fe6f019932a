#pragma once

#include "platform/PlatformMessage.h"
#include "platform/PlatformPayloads.h"
#include "platform/VehicleJob.h"

#include <QObject>
#include <QString>

#include <memory>

// The station's client of the inspection platform's web service: one SOAP
// operation, outService, for the job query and the result write. Each call
// runs on a thread of its own with a proxy of its own, bounded in time and
// answer size (BoundedCall); the caller waits for it with its events flowing.
class PlatformWebService : public QObject
{
    Q_OBJECT

public:
    // The link's settings, read once when the client is made (user store).
    struct Settings {
        QString endpoint; // "V1.0/Endpoint"; empty: the service description's address
        QString namespaceUri; // "V1.0/WebNamespace": the service's XML namespace
        QString interfaceSerial; // "V1.0/Jkxlh", sent as "xlh"
        // Milliseconds one call may take in all ("V1.0/PlatformTimeout");
        // 0: the configured limit.
        int limitMs = 0;
        static Settings load();
    };

    explicit PlatformWebService(QObject *parent = nullptr);
    PlatformWebService(const Settings &settings, QObject *parent = nullptr);
    ~PlatformWebService() override;

    const Settings &settings() const { return m_settings; }

    // The inspection-body code sent as "dwjgdm": the setting "V1.0/Jyjgbh",
    // read at each call, so an edit takes effect at the next call.
    static QString inspectionBodyCode();

    // Asks the platform for the job of a serial number. True when the answer's
    // code is "1" (job filled from the answer) or any code other than "-1"
    // (job left empty); false on a transport or SOAP fault, an unreadable
    // answer or code "-1", each reported by one message.
    bool queryVehicleInfoByWebService(const QString &serialNumber, const QString &operatorName,
        const QString &stationIp, const QString &currentPlate, VehicleJob &job);

    // Sends a result. Returns the answer's code ("1": accepted) or the text of
    // the failure: "不能连接服务器", "无法解析数据" or "无返回数据".
    QString uploadResultByWebService(const PlatformPayloads::WriteValues &values,
        const QString &operatorName, const QString &stationIp);

    // The SOAP status of the last call (0: success).
    int lastStatus() const { return m_lastStatus; }
    // The code of the last answer that could be read; empty otherwise.
    QString lastAnswerCode() const { return m_lastAnswerCode; }

signals:
    void message(const PlatformMessage &message);

private:
    struct Call;
    struct Exchange;
    // Runs outService; the answer text on success, std::nullopt on a fault.
    std::optional<QString> callOutService(const QString &interfaceId, const QString &document,
        const QString &operatorName, const QString &stationIp);
    void inform(const QString &title, const QString &text);
    // Why the last call failed, in a sentence naming the platform service.
    QString callFailureText() const;

    Settings m_settings;
    int m_lastStatus = 0;
    QString m_lastFault; // the fault text of the last failed call
    QString m_lastAnswerCode;
};
