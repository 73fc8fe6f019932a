#pragma once

#include "Rod4Scene.h"
#include "SimulatedDevice.h"

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

// A Leuze ROD4 on TCP as the station meets it: it listens on its address and
// port, takes the start-up commands ("M-", "DS 1".."DS 12", "CS 1 first end 0
// 0", "M+") and, from "M+" on, sends one polar measurement telegram per frame
// with the beams of the configured window. "M-" stops the stream. Commands out
// of order or malformed are reported and ignored: the stream starts only after
// a valid "CS"; "V" is answered with a version text.
class SimulatedRod4Scanner : public SimulatedDevice
{
    Q_OBJECT
public:
    SimulatedRod4Scanner(const QString &name, const QHostAddress &address, quint16 port,
        std::unique_ptr<Rod4Scene> scene, int stage, QObject *parent = nullptr);
    ~SimulatedRod4Scanner() override;

    bool start(QString &error) override;
    QString description() const override;
    bool isReady() const override { return m_streaming; }
    int stage() const override { return m_stage; }
    void sendFrame(const LaneFrame &frame) override;
    bool isFlushed() const override;
    QString dropName() const override { return m_name; }
    void setDropped(bool dropped) override;

    // Each command as it arrived and whether it was taken ("CS 1 265 500 0 0").
    void setCommandLog(std::function<void(const QString &line)> log) { m_log = std::move(log); }

private:
    void acceptConnection();
    void readCommands();
    void handleCommand(const QByteArray &command);
    void log(const QString &text) const;

    QString m_name;
    QHostAddress m_address;
    quint16 m_port;
    std::unique_ptr<Rod4Scene> m_scene;
    int m_stage;
    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_pending;
    std::function<void(const QString &)> m_log;

    // Start-up progress of the current connection.
    bool m_stopped = false; // "M-" seen
    int m_dataSets = 0; // "DS n" seen in order
    bool m_configured = false; // valid "CS"
    int m_first = 0;
    int m_last = 0;
    bool m_streaming = false;
    unsigned m_scanNumber = 0;
};
