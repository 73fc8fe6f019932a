#pragma once

#include "station/RemoteControlProtocol.h"

#include <QObject>

class LiveStation;
class RemoteHostLink;

// The lane host's remote control of the headless station: the commands that
// the window carries out on its buttons are carried out on the station, and
// the status datagram reports the engine status, the status code, the serial
// number and the last result. Commands that belong to the window alone (the
// stored records) are logged and ignored; closing the window ends the station.
class LiveRemoteControl : public QObject
{
public:
    LiveRemoteControl(LiveStation &station, RemoteHostLink &link);

    // Listens for commands and starts the status; false when the command
    // socket cannot be bound.
    bool start();

private:
    void command(const RemoteControlProtocol::Command &command);
    RemoteControlProtocol::Status status() const;

    LiveStation &m_station;
    RemoteHostLink &m_link;
};
