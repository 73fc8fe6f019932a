#pragma once

#include <QStringList>

// gantrix-cli check-reference --length L --width W --height H
//     [--name TEXT] [--percent P] [--allowance MM] [--body-type N | --category CODE]
//     [--workdir DIR] (--passes-dir DIR | RECORD...)
// Measures every recorded passage as `measure` does and judges the station
// against the reference vehicle's certified size: the text table, then one
// JSON line. Exit status 0 pass, 1 bad usage, 2 a record cannot be read or no
// pass counted, 3 the check failed its limits.
class CheckReferenceCommand
{
public:
    static int run(const QStringList &arguments);
};
