#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class Gantrix;
class NoFramMain;
class PlatformLink;
class QSystemTrayIcon;
class QUdpSocket;

namespace Ui {
class NoFramMain;
}

// The window's link to the lane host: the commands it sends (taken from that
// host only), the status datagram every 100 ms while the station is remote
// controlled, and the result datagram after a save where the station sends one.
class RemoteControl : public QObject
{
    Q_OBJECT

public:
    // Reads the lane host's address and opens the result socket where the
    // station sends results; the window carries out the commands.
    RemoteControl(
        NoFramMain &window, Ui::NoFramMain *ui, Gantrix &engine, PlatformLink *platformLink);

    // Remote-control mode: listens for commands, sends the status and shows
    // the tray icon.
    void start();

public slots:
    void readPendingDatagrams();
    void UdpSenderData();
    void UdpSenderDataOrvel();
    void SendDatagramOrvel(QByteArray &datagram);

private:
    void remoteCommand(const QByteArray &datagram);

    NoFramMain &m_window;
    Ui::NoFramMain *ui;
    Gantrix &m_engine;
    PlatformLink *m_platformLink;

    QTimer m_statusTimer;
    QUdpSocket *m_commandSocket = nullptr;
    QUdpSocket *m_orvelSocket = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;
    // The lane host: destination of every datagram, the only sender of commands.
    QString m_serverIP;
    quint16 m_serverPort = 0;
};
