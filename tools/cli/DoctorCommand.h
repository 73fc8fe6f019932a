#pragma once

#include <QStringList>

// gantrix-cli doctor [--workdir DIR] [--connect-timeout MS]: checks what an
// integrator gets wrong when setting up a station and prints one line per
// check ("OK" or "FAIL" and what to do). Exit status 0 when every check
// passes, 1 bad usage, 2 when a check failed.
class DoctorCommand
{
public:
    static int run(const QStringList &arguments);
};
