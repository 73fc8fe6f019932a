#include "CheckReferenceCommand.h"

#include "CliCommands.h"

#include "engine/Gantrix.h"
#include "engine/PassageResult.h"
#include "engine/ReferenceCheck.h"
#include "engine/VehicleCategories.h"
#include "foundation/RecordPrefix.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <cstdio>

namespace {

constexpr int CheckPassed = 0;
constexpr int CheckUsage = 1;
constexpr int CheckNoPass = 2;
constexpr int CheckFailed = 3;

int checkUsage(const QString &message)
{
    std::fprintf(stderr,
        "gantrix-cli check-reference: %s (usage: gantrix-cli check-reference --length L "
        "--width W --height H [--name TEXT] [--percent P] [--allowance MM] "
        "[--body-type N | --category CODE] [--workdir DIR] (--passes-dir DIR | RECORD...))\n",
        message.toLocal8Bit().constData());
    return CheckUsage;
}

struct CheckOptions {
    ReferenceCheck::Vehicle vehicle;
    ReferenceCheck::Limit limit;
    int bodyType = -1;
    QString category;
    QString workdir;
    QString passesDir;
    QStringList records;
};

QString parseCheck(const QStringList &args, CheckOptions &o)
{
    bool haveLength = false, haveWidth = false, haveHeight = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        auto positive = [&](double &target) {
            bool ok = false;
            target = hasValue ? args[++i].toDouble(&ok) : 0;
            return ok && target > 0 && target < 1e6;
        };
        if (a == "--length") {
            if (!(haveLength = positive(o.vehicle.length)))
                return "--length needs the certified length in mm";
        } else if (a == "--width") {
            if (!(haveWidth = positive(o.vehicle.width)))
                return "--width needs the certified width in mm";
        } else if (a == "--height") {
            if (!(haveHeight = positive(o.vehicle.height)))
                return "--height needs the certified height in mm";
        } else if (a == "--percent") {
            if (!positive(o.limit.percent) || o.limit.percent > 100)
                return "--percent needs a percentage above 0";
        } else if (a == "--allowance") {
            if (!positive(o.limit.allowance))
                return "--allowance needs millimetres above 0";
        } else if (a == "--name" && hasValue) {
            o.vehicle.name = args[++i];
        } else if (a == "--workdir" && hasValue) {
            o.workdir = args[++i];
        } else if (a == "--passes-dir" && hasValue) {
            o.passesDir = args[++i];
        } else if (a == "--category" && hasValue) {
            o.category = args[++i];
        } else if (a == "--body-type") {
            bool ok = false;
            o.bodyType = hasValue ? args[++i].toInt(&ok) : -1;
            if (!ok || o.bodyType < 0)
                return "--body-type needs a number";
        } else if (a.startsWith("--")) {
            return "unknown or incomplete option " + a;
        } else {
            o.records << a;
        }
    }
    if (!haveLength || !haveWidth || !haveHeight)
        return "--length, --width and --height are needed";
    if (o.passesDir.isEmpty() == o.records.isEmpty())
        return "give either --passes-dir or the records";
    if (o.bodyType >= 0 && !o.category.isEmpty())
        return "--body-type and --category exclude each other";
    return {};
}

// The side records ("...0.rec") below a folder, in name order.
QStringList recordsBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(
        folder, { QStringLiteral("*0.rec") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QFileInfo(it.next()).absoluteFilePath();
    found.sort();
    return found;
}

// Measures one recorded passage as the offline measurement does.
ReferenceCheck::Pass measurePassage(const QString &record, int bodyType)
{
    ReferenceCheck::Pass pass;
    pass.recordPrefix = RecordPrefix::fromRecordPath(record);
    Gantrix engine;
    engine.SetBodyType(
        bodyType >= 0 ? bodyType : qMax(0, RecordPrefix::bodyTypeOfRecordPath(record)));
    QObject::connect(&engine, &Gantrix::ScanComplete,
        [&pass](int length, int width, int height, int, int, int, int, const std::string &) {
            pass.length = length;
            pass.width = width;
            pass.height = height;
        });
    CliCommands::processRecordedPassage(engine, pass.recordPrefix);
    pass.result = QString::fromLatin1(PassageResult::name(engine.LastResult()));
    if (!pass.counts())
        pass.length = pass.width = pass.height = 0;
    return pass;
}

} // namespace

int CheckReferenceCommand::run(const QStringList &arguments)
{
    CheckOptions o;
    if (const QString error = parseCheck(arguments, o); !error.isEmpty())
        return checkUsage(error);
    QStringList records;
    if (!o.passesDir.isEmpty()) {
        if (!QFileInfo(o.passesDir).isDir())
            return checkUsage("no folder " + o.passesDir);
        records = recordsBelow(o.passesDir);
        if (records.isEmpty())
            return checkUsage("no recorded passage (*0.rec) below " + o.passesDir);
    } else {
        for (const QString &r : o.records)
            records << QFileInfo(r).absoluteFilePath();
    }
    if (!o.workdir.isEmpty() && !QDir::setCurrent(o.workdir))
        return checkUsage("cannot enter " + o.workdir);
    const int bodyType
        = o.category.isEmpty() ? o.bodyType : VehicleCategories::bodyTypeForCategory(o.category);

    std::vector<ReferenceCheck::Pass> passes;
    for (const QString &record : records)
        passes.push_back(measurePassage(record, bodyType));
    const ReferenceCheck::Result result
        = ReferenceCheck::evaluate(o.vehicle, passes, o.limit, o.limit, o.limit, o.limit);

    for (const ReferenceCheck::Pass &p : passes) {
        std::fprintf(stdout, "pass %s: %s %g x %g x %g%s\n", qPrintable(p.recordPrefix),
            qPrintable(p.result), p.length, p.width, p.height, p.counts() ? "" : " (not counted)");
    }
    for (const QString &line : ReferenceCheck::toText(o.vehicle, result))
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    const QByteArray json = ReferenceCheck::toJson(o.vehicle, passes, result);
    std::fprintf(stdout, "%s\n", json.constData());
    std::fflush(stdout);
    if (result.countedPasses == 0)
        return CheckNoPass;
    return result.pass ? CheckPassed : CheckFailed;
}
