#pragma once

#include <QStringList>

// gantrix-cli live [--workdir DIR] [--passages N] [--timeout S]
//                  [--background learn|load|synthetic] [--body-type N | --category CODE]
//
// The headless station: starts the devices of the working folder's station
// file, takes the background, measures, and after each passage prints one JSON
// line (the fields of `measure` plus "recordprefix") and arms the next
// measurement. It shows the passage on the station file's LED sign and, with
// Calibration/Orvel on, sends the result datagram to the lane host
// (V1.0/ServerIP:V1.0/ServerPort) after each measured passage. Exit status: 0
// after N passages, 1 bad usage, 4 a device does not connect, 5 the time-out
// passed first, 6 the background cannot be loaded.
class LiveCommand
{
public:
    static int run(const QStringList &arguments);
};
