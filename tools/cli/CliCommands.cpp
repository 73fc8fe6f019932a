/*
 * Dispatches the gantrix-cli subcommands and implements `records`, `measure` and `job` itself,
 * handing the others to their own command classes. `records` and `measure` share `parse` and
 * `prepare`, which check the options, make the record path independent of the working directory
 * and then enter it. Both then drive a `Gantrix` engine over the recorded side files and print
 * exactly one JSON line on stdout, while engine progress and errors go to stderr. `measure`
 * receives the dimensions through the engine's `ScanComplete` signal, so the signal must be
 * connected before the passage is processed. `job` queries the configured job source through
 * `VehicleInfoQuery` and prints the job fields as JSON.
 */
#include "CliCommands.h"

#include "CheckReferenceCommand.h"
#include "DoctorCommand.h"
#include "JudgeCommand.h"
#include "LiveCommand.h"
#include "ReportCommand.h"
#include "SimCommand.h"
#include "VerifyCommand.h"

#include "engine/Gantrix.h"
#include "engine/VehicleCategories.h"
#include "foundation/JsonText.h"
#include "foundation/RecordPrefix.h"
#include "foundation/SoftwareIdentification.h"
#include "foundation/UserDefaults.h"
#include "foundation/UserSettings.h"
#include "platform/CommandFile.h"
#include "platform/PlatformWebService.h"
#include "platform/VehicleInfoQuery.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cstdio>

struct CliCommands::Options {
    QString record;
    QString workdir;
    QString images;
    // -1 means "not given": `measure` then takes the body type from `--category` or from the
    // record path instead.
    int bodyType = -1;
    QString category;
    bool lightCurtain = false;
    bool noWait = false;
};

namespace {

using Options = CliCommands::Options;

// Parses the options; returns an error text or an empty string.
QString parse(const QStringList &args, bool measureOptions, Options &o)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Consumes the following argument by advancing the loop index, so the value is never read
        // as an option or a record. It fails when the option is the last argument; for example,
        // `["--workdir"]` gives "--workdir needs a folder".
        auto needValue = [&](QString &target) -> bool {
            if (i + 1 >= args.size())
                return false;
            target = args[++i];
            return true;
        };
        if (a == "--workdir") {
            if (!needValue(o.workdir))
                return "--workdir needs a folder";
        } else if (measureOptions && a == "--images") {
            if (!needValue(o.images))
                return "--images needs a folder";
        } else if (measureOptions && a == "--body-type") {
            QString v;
            bool ok = false;
            // The comma expression stores the value before testing `ok`. "abc" fails the
            // conversion, and "-3" converts but fails the `< 0` test, so both give the same error.
            if (!needValue(v) || (o.bodyType = v.toInt(&ok), !ok) || o.bodyType < 0)
                return "--body-type needs a number";
        } else if (measureOptions && a == "--category") {
            // An empty code is rejected because an empty `category` is how the code later tells
            // that no category was given.
            if (!needValue(o.category) || o.category.isEmpty())
                return "--category needs a category code";
        } else if (measureOptions && a == "--light-curtain") {
            o.lightCurtain = true;
        } else if (measureOptions && a == "--no-wait") {
            o.noWait = true;
        } else if (a.startsWith("--")) {
            return "unknown option " + a;
        } else if (o.record.isEmpty()) {
            o.record = a;
        } else {
            return "more than one record given";
        }
    }
    if (o.record.isEmpty())
        return "no record given";
    // The exclusion is checked after the loop, so the two options clash whatever order they come
    // in.
    if (o.bodyType >= 0 && !o.category.isEmpty())
        return "--body-type and --category exclude each other";
    return {};
}

// Makes the record path usable after changing into the working directory.
QString resolveRecord(const QString &record, const QString &workdir)
{
    // A relative record that exists from the starting folder is made absolute before the directory
    // change. One that does not exist there is kept relative and read from inside the working
    // directory.
    if (QFileInfo(record).isAbsolute() || workdir.isEmpty())
        return record;
    if (QFileInfo::exists(record))
        return QFileInfo(record).absoluteFilePath();
    return record; // relative to the working directory
}

bool enterWorkdir(const QString &workdir)
{
    // An empty workdir means stay where we are; `setCurrent` fails, for instance, on a missing
    // folder.
    return workdir.isEmpty() || QDir::setCurrent(workdir);
}

QByteArray number(double v)
{
    // 'g' with 12 significant digits keeps speeds short, so 1.5 prints as "1.5" rather than with
    // trailing zeros.
    return QByteArray::number(v, 'g', 12);
}

void printLine(const QByteArray &line)
{
    // The line is flushed at once so a reading pipe gets the whole JSON line even if the process
    // stops afterwards.
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int CliCommands::run(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return usage("missing command (records or measure)");
    const QString command = arguments.first();
    if (command == "records")
        return records(arguments.mid(1));
    if (command == "measure")
        return measure(arguments.mid(1));
    if (command == "job")
        return job(arguments.mid(1));
    if (command == "judge")
        return JudgeCommand::run(arguments.mid(1));
    if (command == "report")
        return ReportCommand::run(arguments.mid(1));
    if (command == "sim")
        return SimCommand::run(arguments.mid(1));
    if (command == "live")
        return LiveCommand::run(arguments.mid(1));
    if (command == "doctor")
        return DoctorCommand::run(arguments.mid(1));
    if (command == "check-reference")
        return CheckReferenceCommand::run(arguments.mid(1));
    if (command == "verify")
        return VerifyCommand::run(arguments.mid(1));
    // Both spellings print the identification on stdout and exit 0.
    if (command == "--version" || command == "version") {
        printLine(SoftwareIdentification::current().fullText().toUtf8());
        return 0;
    }
    return usage("unknown command " + command);
}

int CliCommands::usage(const QString &message)
{
    std::fprintf(stderr,
        "gantrix-cli: %s (usage: gantrix-cli records RECORD [--workdir DIR] | "
        "gantrix-cli measure RECORD [--body-type N | --category CODE] "
        "[--light-curtain] [--no-wait] [--workdir DIR] [--images DIR] | "
        "gantrix-cli job SERIAL [--workdir DIR] | gantrix-cli sim RECORD [options] | "
        "gantrix-cli live [options] | gantrix-cli doctor [--workdir DIR] | "
        "gantrix-cli check-reference ... | gantrix-cli judge ... | "
        "gantrix-cli verify [--workdir DIR] | gantrix-cli --version | "
        "gantrix-cli report SERIAL [--workdir "
        "DIR] [--out FILE.pdf])\n",
        message.toLocal8Bit().constData());
    // Every usage error, from any subcommand in this file, ends with status 1.
    return 1;
}

// Parses the options, makes the record and picture paths independent of the
// working directory and enters it. Returns 0 or the exit status of a usage error.
int CliCommands::prepare(
    const QStringList &arguments, bool measureOptions, Options &o, QString &record)
{
    // The order matters: the record and picture paths are resolved against the starting folder
    // before `enterWorkdir` changes it.
    const QString error = parse(arguments, measureOptions, o);
    if (!error.isEmpty())
        return usage(error);
    record = resolveRecord(o.record, o.workdir);
    if (!o.images.isEmpty())
        o.images = QFileInfo(o.images).absoluteFilePath();
    if (!enterWorkdir(o.workdir))
        return usage("cannot enter " + o.workdir);
    return 0;
}

int CliCommands::records(const QStringList &arguments)
{
    Options o;
    QString record;
    if (const int status = prepare(arguments, false, o, record))
        return status;

    Gantrix engine;
    // A record path gives a prefix, and the passage consists of the two side files prefix+"0.rec"
    // and prefix+"1.rec". The `&&` skips the second file when the first cannot be read.
    const QString prefix = RecordPrefix::fromRecordPath(record);
    const bool ok
        = engine.ReadScanRecord(prefix + "0.rec") && engine.ReadScanRecord(prefix + "1.rec");
    const Passage &p = engine.CurrentPassage();
    // The frame counts and speeds are printed even after a read failure, taken from whatever the
    // engine's passage holds.
    printLine("{\"result\":\"" + QByteArray(ok ? "ok" : "file_read_failed")
        + "\",\"left_frames\":" + QByteArray::number(qsizetype(p.left.size()))
        + ",\"right_frames\":" + QByteArray::number(qsizetype(p.right.size()))
        + ",\"leftspeed\":" + number(p.leftSpeed) + ",\"rightspeed\":" + number(p.rightSpeed)
        + ",\"nearest\":" + QByteArray::number(p.nearestDistance)
        + ",\"farthest\":" + QByteArray::number(p.farthestDistance) + "}");
    return ok ? 0 : 2;
}

void CliCommands::processRecordedPassage(Gantrix &engine, const QString &recordPrefix)
{
    // The prefix and the presence flags are set before `ProcessPassage`, and the presence is
    // cleared afterwards so the engine does not keep it.
    engine.SetRecordPrefix(recordPrefix);
    engine.SetPresentNow(false);
    engine.SetPresentBefore(true);
    engine.ProcessPassage();
    engine.ClearPresence();
}

int CliCommands::measure(const QStringList &arguments)
{
    Options o;
    QString record;
    if (const int status = prepare(arguments, true, o, record))
        return status;

    // Precedence is `--body-type`, then the body type mapped from `--category`, then the record
    // path's body type, clamped to at least 0. For example, with no option and a record path that
    // yields -1, the body type is 0.
    int bodyType = o.bodyType;
    if (!o.category.isEmpty())
        bodyType = VehicleCategories::bodyTypeForCategory(o.category);
    if (bodyType < 0)
        bodyType = qMax(0, RecordPrefix::bodyTypeOfRecordPath(record));

    Gantrix engine;
    engine.SetBodyType(bodyType);
    engine.SetLightCurtainEnabled(o.lightCurtain);
    engine.SetImageFolder(o.images);

    QByteArray result = "ok";
    // These stay zero, with an empty image name, when `ScanComplete` never fires, so a failed
    // passage still prints every field.
    struct {
        int length = 0, width = 0, height = 0, leftfender = 0, rightfender = 0, cargoboxwidth = 0,
            cargoboxlength = 0;
        QString imagename;
    } r;
    // Progress text goes to stderr, so stdout stays the single JSON line.
    QObject::connect(&engine, &Gantrix::Processing,
        [](const QString &info) { std::fprintf(stderr, "%s\n", info.toUtf8().constData()); });
    // Connected before processing so the signal is caught during `processRecordedPassage`. The
    // lambda captures `r` by reference, and `r` lives as long as the engine.
    QObject::connect(&engine, &Gantrix::ScanComplete,
        [&](int length, int width, int height, int leftfender, int rightfender, int cargoboxwidth,
            int cargoboxlength, const std::string &imagename) {
            r.length = length;
            r.width = width;
            r.height = height;
            r.leftfender = leftfender;
            r.rightfender = rightfender;
            r.cargoboxwidth = cargoboxwidth;
            r.cargoboxlength = cargoboxlength;
            r.imagename = QString::fromStdString(imagename);
        });

    processRecordedPassage(engine, RecordPrefix::fromRecordPath(record));
    result = PassageResult::name(engine.LastResult());

    const Passage &p = engine.CurrentPassage();
    auto field = [](const char *name, int v) {
        return QByteArray(",\"") + name + "\":" + QByteArray::number(v);
    };
    printLine("{\"result\":\"" + result + "\"" + field("length", r.length) + field("width", r.width)
        + field("height", r.height) + field("leftfender", r.leftfender)
        + field("rightfender", r.rightfender) + field("cargoboxwidth", r.cargoboxwidth)
        + field("cargoboxlength", r.cargoboxlength)
        + ",\"imagename\":" + JsonText::quoted(r.imagename) + field("kingpin", p.kingpinPosition)
        + field("curtainspan", p.curtainSpan) + field("travelremainder", p.travelRemainder)
        + ",\"leftspeed\":" + number(p.leftSpeed) + ",\"rightspeed\":" + number(p.rightSpeed)
        + ",\"software\":" + JsonText::quoted(SoftwareIdentification::current().fullText()) + "}");
    // The exit status follows the passage result: too fast 3, no vehicle 4, several vehicles 5.
    switch (engine.LastResult()) {
    case PassageResult::Ok:
        return 0;
    case PassageResult::OverSpeed:
        return 3;
    case PassageResult::NoVehicle:
        return 4;
    case PassageResult::SeveralVehicles:
        return 5;
    // Every other result, including unreadable records, gives 2.
    default:
        return 2;
    }
}

namespace {

// A numeric field as a JSON number; an empty or non-numeric text as null.
QByteArray jsonNumber(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are ignored, so " 4500 " gives 4500 (up to 15 significant digits), and ""
    // or "n/a" gives null.
    const double v = text.trimmed().toDouble(&ok);
    return ok ? QByteArray::number(v, 'g', 15) : QByteArray("null");
}

QString oneLine(QString text)
{
    // Newlines become spaces so each collected message prints as one stderr line.
    text.replace(u'\n', u' ');
    return text.trimmed();
}

} // namespace

// Runs the job query of the configured source as the window's query button
// does and prints the job fields as the window would hold them.
int CliCommands::job(const QStringList &arguments)
{
    QString serial, workdir;
    // `job` parses its own arguments: only `--workdir` and a single serial number are accepted.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == "--workdir") {
            if (i + 1 >= arguments.size())
                return usage("--workdir needs a folder");
            workdir = arguments[++i];
        } else if (a.startsWith("--")) {
            return usage("unknown option " + a);
        } else if (serial.isEmpty()) {
            serial = a;
        } else {
            return usage("more than one serial number given");
        }
    }
    if (serial.isEmpty())
        return usage("no serial number given");
    if (!enterWorkdir(workdir))
        return usage("cannot enter " + workdir);
    // The failure is told in one line below; the link's own warnings only
    // when asked for with QT_LOGGING_RULES.
    QLoggingCategory::setFilterRules(QStringLiteral("gantrix.platform.warning=false"));

    QStringList messages;
    PlatformWebService webService;
    VehicleInfoQuery query(&webService);
    QObject::connect(&query, &VehicleInfoQuery::message,
        [&](const PlatformMessage &m) { messages << oneLine(m.title + ": " + m.text); });
    VehicleInfoQuery::Request request;
    request.serialNumber = serial;
    // The station address comes from the user settings, falling back to the default value of the
    // same key.
    request.stationIp
        = UserSettings::value("V1.0/LocalIP", UserDefaults::value("V1.0/LocalIP")).toString();
    request.commandFolder = CommandFile::commandFolder();
    request.modes = PlatformModes::load();
    const VehicleInfoQuery::Result result = query.QueryVehicleInfo(request);

    QByteArray status = "ok";
    // `Source::None` means no job source is configured at all, so the query result is not looked
    // at and a message explains why.
    if (result.source == VehicleInfoQuery::Source::None) {
        status = "failed";
        messages << QStringLiteral("no job source: remote-control mode without result database "
                                   "or command-file mode");
    } else if (result.outcome == VehicleInfoQuery::Outcome::Failed) {
        status = "failed";
    } else if (result.outcome == VehicleInfoQuery::Outcome::NoJob) {
        status = "no_job";
    }

    const VehicleJob &j = result.job;
    // A field the job lacks becomes an empty string, which `jsonNumber` then prints as null.
    const auto text = [](const std::optional<QString> &v) { return v.value_or(QString()); };
    QString category = text(j.category);
    // A category that is a list entry is replaced by the matching entry of the category list, so
    // the printed text matches the list.
    if (j.categoryKind == VehicleJob::CategoryKind::ListEntry) {
        const QStringList &entries = VehicleCategories::entries();
        category = entries.at(VehicleJob::categoryListIndex(entries, category));
    }
    auto str = [](const char *name, const QString &v) {
        return QByteArray(",\"") + name + "\":" + JsonText::quoted(v);
    };
    auto num = [&](const char *name, const std::optional<QString> &v) {
        return QByteArray(",\"") + name + "\":" + jsonNumber(text(v));
    };
    // The serial falls back to the one given on the command line. `newvehicle` is true only when
    // `checkType` is 1, and a missing `checkType` counts as 0.
    printLine("{\"result\":\"" + status + "\"" + str("serial", j.serialNumber.value_or(serial))
        + str("plate", text(j.plate)) + str("platetype", text(j.plateType))
        + str("vin", text(j.vin)) + str("category", category) + str("owner", text(j.owner))
        + ",\"newvehicle\":" + (j.checkType.value_or(0) == 1 ? "true" : "false")
        + num("count", j.checkCount) + num("length", j.length) + num("width", j.width)
        + num("height", j.height) + num("weight", j.weight) + num("cargolength", j.cargoLength)
        + num("cargowidth", j.cargoWidth) + num("cargoheight", j.cargoHeight)
        + num("sideboard", j.sideBoard) + num("axle1", j.axleDistances[0])
        + num("axle2", j.axleDistances[1]) + num("axle3", j.axleDistances[2])
        + num("axle4", j.axleDistances[3]) + "}");
    if (status == "ok")
        return 0;
    // With no job, only the last message is shown and the status is 2. A failure instead joins all
    // messages with " / " and returns 1.
    if (status == "no_job") {
        if (!messages.isEmpty())
            std::fprintf(stderr, "%s\n", messages.last().toUtf8().constData());
        return 2;
    }
    std::fprintf(stderr, "gantrix-cli: %s\n",
        (messages.isEmpty() ? QStringLiteral("job query failed") : messages.join(" / "))
            .toUtf8()
            .constData());
    return 1;
}
