#pragma once

#include "station/RemoteControlProtocol.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QUdpSocket;

// The station's UDP link to the lane host, without a window: the command
// socket on V1.0/LocalIP:V1.0/LocalPort (commands are taken from
// V1.0/ServerIP only), the status datagram every 100 ms and the result
// datagram, both to V1.0/ServerIP:V1.0/ServerPort. Whoever owns the link
// carries out the commands (the window, or the headless station) and says what
// the status datagram holds.
class RemoteHostLink : public QObject
{
    Q_OBJECT

public:
    // The values of the next status datagram.
    using StatusSource = std::function<RemoteControlProtocol::Status()>;
    // Whether commands wait in the socket for now (read when
    // readPendingDatagrams runs again).
    using HoldCheck = std::function<bool()>;

    // Reads the lane host's address and, with Calibration/Orvel on, opens the
    // result socket.
    explicit RemoteHostLink(QObject *parent = nullptr);

    // Remote-control mode: binds the command socket and starts the 100 ms
    // status. A socket that cannot be bound is logged; the status is sent all
    // the same. Returns whether the socket is bound.
    bool listen(StatusSource status, HoldCheck held = {});
    bool isListening() const { return m_commandSocket != nullptr; }
    // Where the command socket is bound ("address:port"); empty when it is not.
    QString commandAddress() const;
    bool sendsResults() const { return m_orvelSocket != nullptr; }

public slots:
    // Reads every waiting datagram: those of the lane host become commands,
    // the others are logged and dropped.
    void readPendingDatagrams();
    // One status datagram to the host.
    void sendStatus();
    // The result datagram, where the station sends one (Calibration/Orvel).
    void sendResult(const RemoteControlProtocol::OrvelResult &result);
    void sendResultDatagram(const QByteArray &datagram);

signals:
    // A valid command of the lane host, in the order the host sent them.
    void commandReceived(const RemoteControlProtocol::Command &command);

private:
    void takeDatagram(const QByteArray &datagram);

    QTimer m_statusTimer;
    QUdpSocket *m_commandSocket = nullptr;
    QUdpSocket *m_orvelSocket = nullptr;
    StatusSource m_status;
    HoldCheck m_held;
    // The lane host: destination of every datagram, the only sender of commands.
    QString m_serverIP;
    quint16 m_serverPort = 0;
};
