#pragma once

#include <QStringList>

class Gantrix;

// The subcommands of gantrix-cli. Exit status: 0 ok, 1 bad usage,
// 2 a side record cannot be read, 3 the vehicle was too fast. The job command:
// 0 ok, 2 no job, 1 failure.
class CliCommands
{
public:
    static int run(const QStringList &arguments);

    // The parsed command line.
    struct Options;

    // Measures the recorded passage of a record prefix with the engine as the
    // offline measurement does; the engine's signals carry the result.
    static void processRecordedPassage(Gantrix &engine, const QString &recordPrefix);

private:
    static int prepare(
        const QStringList &arguments, bool measureOptions, Options &options, QString &record);
    static int records(const QStringList &arguments);
    static int measure(const QStringList &arguments);
    static int job(const QStringList &arguments);
    static int usage(const QString &message);
};
