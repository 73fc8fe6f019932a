#pragma once

#include "platform/PlatformMessage.h"
#include "platform/ResultFields.h"
#include "platform/VehicleJob.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>

class QSqlDatabase;

// The inspection line's result database (table CarOutside), reached over ODBC
// through the toolkit's "QODBC" driver on the connection "SQLSERVER2000", which
// exists only for one query or update. Every value is bound as a parameter.
// Each query or update runs on a thread of its own, bounded in time
// (BoundedCall); the caller waits with its events flowing. A call over its
// limit is ended for good: its connections to the server are shut down
// (PeerConnections), so that the driver gives up and the call's thread
// finishes. One call at a time: a query or update while the previous one is
// still being ended waits for it within its own limit, or is not made.
class ResultDatabase : public QObject
{
    Q_OBJECT

public:
    // Station file, section "ResultDB". The password is never logged.
    struct Settings {
        QString ip; // "ResultDB/IP": server host
        QString databaseName; // "ResultDB/DBName"
        QString driver; // "ResultDB/Driver", default "{sql server}"
        QString user; // "ResultDB/User", default "sa"
        QString password; // "ResultDB/Password", default empty: the installer sets it
        QString options; // "ResultDB/Options": more connection attributes, default empty
        // Milliseconds one query or update may take in all
        // ("V1.0/PlatformTimeout"); 0: the configured limit.
        int limitMs = 0;
        // The largest row taken, in bytes of its texts (1 MiB).
        qint64 answerLimitBytes = 1024 * 1024;

        static Settings load();
        // The host has at least 7 characters and the database a name.
        bool isConfigured() const;
        // "Driver=<driver>;server=<ip>;database=<name>;" and the options.
        QString connectionString() const;
        // The server's host and TCP port, as the driver reaches it: the host
        // is "ResultDB/IP" up to a "," (a port) or a backslash (a named instance);
        // the port is a "Port=" of the options, else the one after the ",",
        // else 1433; 0 (any port) for a named instance.
        QString serverHost() const;
        quint16 serverPort() const;
    };

    static QString connectionName(); // "SQLSERVER2000"

    enum class QueryOutcome { Found, NotFound, Failed };

    explicit ResultDatabase(QObject *parent = nullptr);
    ResultDatabase(const Settings &settings, QObject *parent = nullptr);

    const Settings &settings() const { return m_settings; }

    // The job of the row whose "jclsh" is the serial number. Failed: no
    // connection, reported; NotFound: no row (an error of the statement is
    // reported); the job is filled only when Found.
    QueryOutcome queryVehicleInfo(const QString &serialNumber, VehicleJob &job);

    // Writes the result into the row whose "JCLSH" is the serial number.
    // False when the connection or the statement fails (reported).
    bool updateResult(const ResultFields &fields, const QDateTime &saveTime);

    // One call's request and answer (used by the call's own thread).
    struct Exchange;

signals:
    void message(const PlatformMessage &message);

private:
    std::shared_ptr<Exchange> exchange() const;
    // Runs step on a thread of its own within the limit; false (reported)
    // when the call overran or the connection did not open.
    bool runBounded(const std::shared_ptr<Exchange> &x, void (*step)(QSqlDatabase &, Exchange &),
        bool shownInRemoteControl);
    void critical(const QString &title, const QString &text, bool shownInRemoteControl);

    Settings m_settings;
};
