#pragma once

#include <QStringList>

// gantrix-cli live [--workdir DIR] [--passages N] [--timeout S]
//                  [--background learn|load|synthetic] [--body-type N | --category CODE]
//                  [--light-curtain] [--start-axle S] [--log] [--remote]
//
// The headless station: starts the devices of the working folder's station
// file, takes the background, measures, and after each passage prints one JSON
// line (the fields of `measure` plus "recordprefix") and arms the next
// measurement. It shows the passage on the station file's LED sign and, with
// Calibration/Orvel on, sends the result datagram to the lane host
// (V1.0/ServerIP:V1.0/ServerPort) after each measured passage.
//
// With --remote the lane host drives it as it drives the window in
// remote-control mode: commands on V1.0/LocalIP:V1.0/LocalPort (from
// V1.0/ServerIP only), the status datagram every 100 ms; the devices start,
// the background is taken (as --background says) and the station is armed on
// the host's commands, and the result datagram goes when the host saves.
//
// Exit status: 0 after N passages, when the lane host closes the station or
// on SIGTERM or SIGINT (the station leaves as it does at the end),
// 1 bad usage, 4 a device does not connect, 5 the time-out passed first, 6 the
// background cannot be loaded, 7 the command socket cannot be bound.
class LiveCommand
{
public:
    static int run(const QStringList &arguments);
};
