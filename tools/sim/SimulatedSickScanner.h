#pragma once

#include "FrontFaceScan.h"
#include "SimulatedDevice.h"

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

// A SICK LMS front scanner on TCP speaking CoLa-A: it answers the station's
// start-up telegrams (access level, output range, permanent save, run, scan
// configuration query) and, once subscribed with "sEN LMDscandata 1", sends
// one scan-data telegram per frame with 571 DIST1 values in 1/6 deg steps. A
// wrong access password is refused, as the scanner does; the other commands
// are answered all the same.
class SimulatedSickScanner : public SimulatedDevice
{
    Q_OBJECT
public:
    SimulatedSickScanner(const QHostAddress &address, quint16 port, int x, int y,
        const QString &password, QObject *parent = nullptr);
    ~SimulatedSickScanner() override;

    bool start(QString &error) override;
    QString description() const override;
    bool isReady() const override { return m_streaming; }
    int stage() const override { return 0; }
    void sendFrame(const LaneFrame &frame) override;
    bool isFlushed() const override;
    QString dropName() const override { return QStringLiteral("front"); }
    void setDropped(bool dropped) override;

    void setCommandLog(std::function<void(const QString &line)> log) { m_log = std::move(log); }
    void setWarning(std::function<void(int distance)> warning) { m_warning = std::move(warning); }
    quint16 port() const { return m_server.serverPort(); }

    // A scan-data telegram (STX .. ETX) with the given DIST1 values.
    static QByteArray scanTelegram(const std::vector<int> &values, unsigned scanCounter);

private:
    void acceptConnection();
    void readCommands();
    void handleCommand(const QByteArray &command);
    void answer(const QByteArray &text);
    void log(const QString &text) const;

    QHostAddress m_address;
    quint16 m_port;
    FrontFaceScan m_scene;
    QString m_password;
    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_pending;
    bool m_streaming = false;
    unsigned m_scans = 0;
    std::function<void(const QString &)> m_log;
    std::function<void(int)> m_warning;
    bool m_warned = false;
};
