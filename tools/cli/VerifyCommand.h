#pragma once

#include <QStringList>

// gantrix-cli verify [--workdir DIR]: checks the event log's chain and every
// sealed measurement of the station whose working folder is DIR (the local
// database "../database/database.db" from there), read-only. Prints one line
// per problem, then a summary line and the identification of this program.
// Exit status 0 when everything holds, 1 bad usage, 2 when a problem was found.
class VerifyCommand
{
public:
    static int run(const QStringList &arguments);
};
