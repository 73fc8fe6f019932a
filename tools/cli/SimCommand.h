#pragma once

#include <QStringList>

// gantrix-cli sim RECORD [--workdir DIR] [--rate HZ] [--empty-frames N] [--loop]
//
// Plays the left, right and front ROD4 scanners of the working folder's
// station file on their TCP addresses and streams the passage of RECORD.
// Exit status: 0 after the passage was sent, 1 bad usage, 2 the record cannot
// be read, 4 a scanner address cannot be listened on.
class SimCommand
{
public:
    static int run(const QStringList &arguments);
};
