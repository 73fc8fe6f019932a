#pragma once

#include "station/RemoteControlProtocol.h"

#include <QByteArray>
#include <QObject>

class Gantrix;
class NoFramMain;
class PlatformLink;
class QSystemTrayIcon;
class RemoteHostLink;

namespace Ui {
class NoFramMain;
}

// The window's side of the link to the lane host (RemoteHostLink): it carries
// out the host's commands on the window, fills the status datagram from the
// window's fields and sends the shown result as the result datagram; in
// remote-control mode it also shows the tray icon.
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
    void remoteCommand(const RemoteControlProtocol::Command &command);

    NoFramMain &m_window;
    Ui::NoFramMain *ui;
    Gantrix &m_engine;
    PlatformLink *m_platformLink;
    RemoteHostLink *m_link;
    QSystemTrayIcon *m_trayIcon = nullptr;
};
