/*
 * Runs the headless station: parses the options, enters the working folder, optionally installs
 * the daily log file, then builds the engine, outputs, station and optional remote control in one
 * scope and runs the station's event loop. The engine's body type comes from --category through
 * VehicleCategories, otherwise from --body-type. The exit status is the station's, or
 * LiveExit::NoCommandSocket when remote control cannot bind, or Usage for bad options.
 */
#include "LiveCommand.h"

#include "LiveRemoteControl.h"
#include "LiveStation.h"
#include "LiveStopSignal.h"
#include "acquisition/serial/StationClock.h"
#include "engine/Gantrix.h"
#include "engine/VehicleCategories.h"
#include "foundation/DailyLogFile.h"
#include "foundation/StationPaths.h"

#include <QDir>

#include <cstdio>
#include <memory>

namespace {

int liveUsage(const QString &message)
{
    std::fprintf(stderr,
        "gantrix-cli live: %s (usage: gantrix-cli live [--workdir DIR] [--passages N] "
        "[--timeout S] [--background learn|load|synthetic] [--body-type N | --category CODE] "
        "[--light-curtain] [--start-axle S] [--log] [--remote])\n",
        message.toLocal8Bit().constData());
    // Returns the usage status, so a caller can return it directly.
    return LiveExit::Usage;
}

QString parse(const QStringList &args, LiveOptions &o)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // The lambda captures i by reference and steps it past the consumed value. It returns
        // false when the option is the last argument.
        auto value = [&](QString &target) {
            if (i + 1 >= args.size())
                return false;
            target = args[++i];
            return true;
        };
        QString v;
        bool ok = false;
        if (a == "--workdir") {
            if (!value(o.workdir))
                return "--workdir needs a folder";
        } else if (a == "--passages") {
            // The comma expression assigns first and then tests ok, so "3x" and "-1" are both
            // rejected.
            if (!value(v) || (o.passages = v.toInt(&ok), !ok) || o.passages < 0)
                return "--passages needs a number of passages (0: no limit)";
        } else if (a == "--timeout") {
            // The limit is 86400 seconds, one day. The station later multiplies the value by 1000
            // for a millisecond timer, and 86400000 still fits an int.
            if (!value(v) || (o.timeout = v.toInt(&ok), !ok) || o.timeout < 0
                || o.timeout > 24 * 3600)
                return "--timeout needs a number of seconds (0: no limit)";
        } else if (a == "--background") {
            if (!value(o.background)
                || (o.background != "learn" && o.background != "load"
                    && o.background != "synthetic"))
                return "--background needs learn, load or synthetic";
        } else if (a == "--body-type") {
            if (!value(v) || (o.bodyType = v.toInt(&ok), !ok) || o.bodyType < 0)
                return "--body-type needs a number";
        } else if (a == "--light-curtain") {
            o.lightCurtain = true;
        } else if (a == "--log") {
            o.log = true;
        } else if (a == "--remote") {
            o.remote = true;
        } else if (a == "--start-axle") {
            if (!value(o.startAxle) || o.startAxle.isEmpty())
                return "--start-axle needs the start axle (2, 2.5, 3, 3.5, 4 or 5)";
        } else if (a == "--category") {
            if (!value(o.category) || o.category.isEmpty())
                return "--category needs a category code";
        } else {
            return "unknown argument " + a;
        }
    }
    // A given --body-type is never negative, because parse rejects negative values.
    if (o.bodyType >= 0 && !o.category.isEmpty())
        return "--body-type and --category exclude each other";
    return {};
}

} // namespace

int LiveCommand::run(const QStringList &arguments)
{
    LiveOptions o;
    if (const QString error = parse(arguments, o); !error.isEmpty())
        return liveUsage(error);
    // The folder is entered before the log and the station start, so the paths they use relative
    // to the current folder point into it.
    if (!o.workdir.isEmpty() && !QDir::setCurrent(o.workdir))
        return liveUsage("cannot enter " + o.workdir);
    if (o.log)
        DailyLogFile::install(
            StationPaths::logDir(), QStringLiteral("gantrix-cli"), StationPaths::logKeepDays());

    int bodyType = o.bodyType;
    if (!o.category.isEmpty())
        bodyType = VehicleCategories::bodyTypeForCategory(o.category);

    StationClock clock;
    int status = LiveExit::Ok;
    {
        Gantrix engine;
        // qMax turns a negative body type into 0.
        engine.SetBodyType(qMax(0, bodyType));
        engine.SetLightCurtainEnabled(o.lightCurtain);
        LiveOutputs outputs;
        LiveStation station(engine, o, outputs);
        std::unique_ptr<LiveRemoteControl> remote;
        if (o.remote) {
            remote = std::make_unique<LiveRemoteControl>(station, outputs.link());
            // On a bind failure the station never runs, but the sign still says goodbye and the
            // engine still shuts down below.
            if (!remote->start()) {
                std::fprintf(stderr,
                    "gantrix-cli live: the lane host's commands cannot be received (V1.0/LocalIP, "
                    "V1.0/LocalPort)\n");
                status = LiveExit::NoCommandSocket;
            }
        }
        if (status == LiveExit::Ok) {
            // Scoped to the call, so it exists exactly while the station's event loop runs.
            const LiveStopSignal stopSignal;
            status = station.run();
        }
        // Reached on every path out of the scope, including time-out, device failure and a socket
        // that cannot be bound. The objects are then destroyed in reverse order: the remote
        // control first, the engine last.
        outputs.sign().goodbye(false);
        engine.ShutdownSystem();
    }
    return status;
}
