/*
 * Implements the check-reference command, which measures recorded passages of a vehicle with
 * certified dimensions and judges them against limits. run parses the arguments into CheckOptions.
 * It collects the side records from --passes-dir or the command line as absolute paths, and only
 * then enters --workdir. Each record is measured with its own Gantrix engine, and axle distances
 * are read from the passage's front record when that record holds an axle block.
 * ReferenceCheck::evaluate judges all passes together. run prints a line per pass, the check's
 * text and its JSON, and returns 0 on a pass, 1 on a usage error, 2 when no pass counted and 3 on
 * a failure.
 */
#include "CheckReferenceCommand.h"

#include "CliCommands.h"

#include "engine/Gantrix.h"
#include "engine/PassageResult.h"
#include "engine/ReferenceCheck.h"
#include "engine/VehicleCategories.h"
#include "foundation/AxleBlock.h"
#include "foundation/RecordPrefix.h"
#include "foundation/StationSettings.h"
#include "foundation/UserSettings.h"
#include "station/AxleEvaluation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace {

constexpr int CheckPassed = 0;
constexpr int CheckUsage = 1;
// Kept apart from CheckFailed so that a caller can tell that no passage could be counted from a
// counted check that failed.
constexpr int CheckNoPass = 2;
constexpr int CheckFailed = 3;

// Prints the message and the full usage to stderr and returns CheckUsage for run to pass on.
int checkUsage(const QString &message)
{
    std::fprintf(stderr,
        "gantrix-cli check-reference: %s (usage: gantrix-cli check-reference --length L "
        "--width W --height H [--name TEXT] [--percent P] [--allowance MM] "
        "[--axles A,B,... [--axle-percent P] [--axle-allowance MM] [--start-axle S]] "
        "[--body-type N | --category CODE] [--workdir DIR] (--passes-dir DIR | RECORD...))\n",
        message.toLocal8Bit().constData());
    return CheckUsage;
}

struct CheckOptions {
    ReferenceCheck::Vehicle vehicle;
    ReferenceCheck::Limit limit;
    // Stay unset unless given, so that run can fall back to the general percent and allowance for
    // the axle limit.
    std::optional<double> axlePercent,
        axleAllowance; // the axle limit where not --percent/--allowance
    QString startAxle = QStringLiteral("2");
    // -1 means no body type was given; each record then uses the type found in its path.
    int bodyType = -1;
    QString category;
    QString workdir;
    QString passesDir;
    QStringList records;
};

// Returns an empty string on success, or the message for the first problem found. Options are read
// left to right, so a repeated option overwrites the earlier value. --name, --workdir,
// --passes-dir or --category with no following value falls through to the unknown-or-incomplete
// message.
QString parseCheck(const QStringList &args, CheckOptions &o)
{
    bool haveLength = false, haveWidth = false, haveHeight = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        // Consumes the next argument only when one exists and accepts it only strictly between 0
        // and 1e6. With no next argument the target is set to 0 and the check fails.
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
            // The percentage must be above 0 and at most 100: 0.5 and 100 pass, 150 fails.
            if (!positive(o.limit.percent) || o.limit.percent > 100)
                return "--percent needs a percentage above 0";
        } else if (a == "--allowance") {
            if (!positive(o.limit.allowance))
                return "--allowance needs millimetres above 0";
        } else if (a == "--axles") {
            // Rejects both a failed parse and a parse that yields no axle at all.
            if (!hasValue || !ReferenceCheck::parseAxles(args[++i], o.vehicle.axles)
                || o.vehicle.axles.empty())
                return QStringLiteral("--axles needs the certified axle distances in mm, "
                                      "separated by commas (at most %1)")
                    .arg(ReferenceCheck::MaxAxles);
        } else if (a == "--axle-percent") {
            double percent = 0;
            if (!positive(percent) || percent > 100)
                return "--axle-percent needs a percentage above 0";
            o.axlePercent = percent;
        } else if (a == "--axle-allowance") {
            double allowance = 0;
            if (!positive(allowance))
                return "--axle-allowance needs millimetres above 0";
            o.axleAllowance = allowance;
        } else if (a == "--start-axle") {
            // Looks at the next argument without consuming it, so that a blank value is refused.
            // An accepted value is trimmed but not compared with the listed start axles here.
            if (!hasValue || args[i + 1].trimmed().isEmpty())
                return "--start-axle needs the start axle (2, 2.5, 3, 3.5, 4 or 5)";
            o.startAxle = args[++i].trimmed();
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
            // With no value the type stays -1 and ok stays false. Negative numbers are refused
            // too, so -1 keeps meaning that no body type was set.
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
    // Exactly one source of records is allowed: neither or both is an error.
    if (o.passesDir.isEmpty() == o.records.isEmpty())
        return "give either --passes-dir or the records";
    if (o.bodyType >= 0 && !o.category.isEmpty())
        return "--body-type and --category exclude each other";
    if (o.vehicle.axles.empty() && (o.axlePercent || o.axleAllowance))
        return "--axle-percent and --axle-allowance need --axles";
    return {};
}

// The side records ("...0.rec") below a folder, in name order.
QStringList recordsBelow(const QString &folder)
{
    QStringList found;
    // Matches names ending in 0.rec in every subfolder. Sorting the absolute paths keeps the order
    // of passes the same from run to run.
    QDirIterator it(
        folder, { QStringLiteral("*0.rec") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QFileInfo(it.next()).absoluteFilePath();
    found.sort();
    return found;
}

// The axle distances of a recorded passage as the station gets them: the
// events of the axle block in its front record, evaluated for the category
// and start axle with the station's options. False when the record holds no
// axle block (the passage was measured without the axle sensor).
bool recordedAxles(const QString &prefix, const Gantrix &engine, const CheckOptions &o,
    std::vector<std::optional<double>> &axles)
{
    // The prefix plus F.rec names the front record of the same passage.
    QFile front(prefix + QStringLiteral("F.rec"));
    if (!front.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = front.readAll();
    if (!AxleBlock::holdsBlock(text))
        return false;
    AxleEvaluation::Input in;
    in.category = o.category;
    in.startAxle = o.startAxle;
    in.pinPosition = UserSettings::optionFlag("V1.0/AxisMeasurePinPos");
    // Read from the engine, so this must run after the passage has been processed.
    in.kingpin = engine.KingpinPosition();
    in.offsetWheelPin = UserSettings::optionText("V1.0/OffsetWheelPin").toInt();
    in.axisDistance
        = StationSettings::value(QStringLiteral("Calibration/AxisDistance"), "0").toInt();
    const AxleEvaluation::Result r = AxleEvaluation::evaluate(AxleBlock::parse(text), in);
    axles.clear();
    // Distances the evaluation could not give become empty slots. Trailing empty slots are
    // dropped, so [3500, -, 1300, -, -] becomes [3500, -, 1300].
    for (const auto &d : r.distances)
        axles.push_back(d ? std::optional<double>(*d) : std::nullopt);
    while (!axles.empty() && !axles.back())
        axles.pop_back();
    return true;
}

// Measures one recorded passage as the offline measurement does.
ReferenceCheck::Pass measurePassage(const QString &record, int bodyType, const CheckOptions &o)
{
    ReferenceCheck::Pass pass;
    pass.recordPrefix = RecordPrefix::fromRecordPath(record);
    Gantrix engine;
    // An explicit body type wins; otherwise the type in the record path is used, with negative
    // values raised to 0.
    engine.SetBodyType(
        bodyType >= 0 ? bodyType : qMax(0, RecordPrefix::bodyTypeOfRecordPath(record)));
    // The kingpin, where the station measures it for the axle distances.
    engine.SetLightCurtainEnabled(UserSettings::optionFlag("V1.0/AxisMeasurePinPos"));
    // Keeps only the first three values. The connection ends when engine is destroyed at the end
    // of this function, so the captured reference to pass never outlives pass.
    QObject::connect(&engine, &Gantrix::ScanComplete,
        [&pass](int length, int width, int height, int, int, int, int, const std::string &) {
            pass.length = length;
            pass.width = width;
            pass.height = height;
        });
    CliCommands::processRecordedPassage(engine, pass.recordPrefix);
    pass.result = QString::fromLatin1(PassageResult::name(engine.LastResult()));
    // A pass that does not count reports zero dimensions, and its axles are never read.
    if (!pass.counts())
        pass.length = pass.width = pass.height = 0;
    else
        pass.axlesRecorded = recordedAxles(pass.recordPrefix, engine, o, pass.axles);
    return pass;
}

// The pass's axle distances for its line.
QString axlesOfPass(const ReferenceCheck::Pass &p)
{
    // An uncounted pass adds nothing. An empty axle list prints "none" and each missing distance
    // "-", for example ", axles 3500 - 1300".
    if (!p.counts())
        return {};
    if (!p.axlesRecorded)
        return QStringLiteral(", axles not in record");
    QStringList values;
    for (const auto &a : p.axles)
        values << (a ? QString::number(*a, 'f', 0) : QStringLiteral("-"));
    return QStringLiteral(", axles ")
        + (values.isEmpty() ? QStringLiteral("none") : values.join(u' '));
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
        // Paths are made absolute before --workdir is entered, because relative record paths would
        // otherwise be resolved against the new folder.
        for (const QString &r : o.records)
            records << QFileInfo(r).absoluteFilePath();
    }
    if (!o.workdir.isEmpty() && !QDir::setCurrent(o.workdir))
        return checkUsage("cannot enter " + o.workdir);
    // With --category the body type comes from the category; otherwise o.bodyType is used, which
    // may be -1.
    const int bodyType
        = o.category.isEmpty() ? o.bodyType : VehicleCategories::bodyTypeForCategory(o.category);

    std::vector<ReferenceCheck::Pass> passes;
    for (const QString &record : records)
        passes.push_back(measurePassage(record, bodyType, o));
    // The axle limit copies the general limit and replaces percent or allowance only where an
    // axle-specific value was given. Length, width and height all share o.limit.
    ReferenceCheck::Limit axleLimit = o.limit;
    axleLimit.percent = o.axlePercent.value_or(o.limit.percent);
    axleLimit.allowance = o.axleAllowance.value_or(o.limit.allowance);
    const ReferenceCheck::Result result
        = ReferenceCheck::evaluate(o.vehicle, passes, o.limit, o.limit, o.limit, axleLimit);

    for (const ReferenceCheck::Pass &p : passes) {
        // %g prints the dimensions without trailing zeros; an uncounted pass shows 0 x 0 x 0 and
        // is marked.
        std::fprintf(stdout, "pass %s: %s %g x %g x %g%s%s\n", qPrintable(p.recordPrefix),
            qPrintable(p.result), p.length, p.width, p.height, qPrintable(axlesOfPass(p)),
            p.counts() ? "" : " (not counted)");
    }
    for (const QString &line : ReferenceCheck::toText(o.vehicle, result))
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    // The JSON is printed last, so it is the final line of output.
    const QByteArray json = ReferenceCheck::toJson(o.vehicle, passes, result);
    std::fprintf(stdout, "%s\n", json.constData());
    std::fflush(stdout);
    // A run with no counted pass returns CheckNoPass, whatever result.pass says.
    if (result.countedPasses == 0)
        return CheckNoPass;
    return result.pass ? CheckPassed : CheckFailed;
}
