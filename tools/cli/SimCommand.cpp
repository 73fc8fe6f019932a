/*
 * Plays recorded passages to the station as a simulated lane. It parses the options, makes the
 * record paths absolute, enters the working folder, loads every record and checks that all share
 * the first one's beams and background, then builds simulated devices from the station's private
 * profile and settings: two side scanners, a front device chosen by LidarType, and, where
 * configured or asked for, the light curtain, the serial LED sign, the scale, the axle sensor and
 * two cameras. Drops are added once every device exists, the lane starts, and the event loop runs
 * until the lane reports that it has finished.
 */
#include "SimCommand.h"

#include "FrontScene.h"
#include "RecordedPassage.h"
#include "SideScene.h"
#include "SimulatedAxleSensor.h"
#include "SimulatedCamera.h"
#include "SimulatedLane.h"
#include "SimulatedLedSign.h"
#include "SimulatedRod4Scanner.h"
#include "SimulatedRsl430Scanner.h"
#include "SimulatedScale.h"
#include "SimulatedSerialSensors.h"
#include "SimulatedSickScanner.h"
#include "acquisition/pacpus/SickLMSSensor.h"
#include "foundation/PrivateProfile.h"
#include "foundation/RecordPrefix.h"
#include "foundation/StationSettings.h"
#include "foundation/UserDefaults.h"
#include "foundation/UserSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Command-line settings of the simulation; -1 in gapFrames, gapFramesMax, weight and axleSensorAt
// marks an option that was not given.
struct SimOptions {
    QStringList records;
    QString workdir;
    double rate = 25.0;
    int emptyFrames = 75;
    bool loop = false;
    int queue = 1;
    int gapFrames = -1;
    int gapFramesMax = -1;
    int weight = -1; // the scale's weight; none without
    std::vector<int> axles; // axle offsets behind the front; no axle sensor without
    int axleSensorAt = -1; // front distance of the axle sensor; the passage's first by default
    bool cameras = false;
    std::vector<SimulatedLane::Drop> drops;
};

// Prints the message with the full synopsis to stderr and returns 1, the bad-usage exit status.
int usage(const QString &message)
{
    std::fprintf(stderr,
        "gantrix-cli sim: %s (usage: gantrix-cli sim RECORD [RECORD...] [--workdir DIR] [--rate "
        "HZ] "
        "[--empty-frames N] [--loop] [--queue N] [--gap-frames N[-M]] [--weight KG] [--axles "
        "MM,MM,...] [--axle-sensor-at MM] [--cameras] [--drop DEVICE:FRAME:FRAMES]...)\n",
        message.toLocal8Bit().constData());
    return 1;
}

// Returns the first error as text, or an empty string when every option is valid and at least one
// record was named; arguments that do not start with "--" are records, so records and options may
// come in any order.
QString parse(const QStringList &args, SimOptions &o)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Moves the next argument into target and advances i past it; false when the option is the
        // last argument.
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
        } else if (a == "--rate") {
            // The comma expression stores the number and then tests ok, so a value that is not a
            // number and one outside 1 to 200 give the same message.
            if (!value(v) || (o.rate = v.toDouble(&ok), !ok) || o.rate < 1 || o.rate > 200)
                return "--rate needs a frame rate between 1 and 200";
        } else if (a == "--empty-frames") {
            if (!value(v) || (o.emptyFrames = v.toInt(&ok), !ok) || o.emptyFrames < 0
                || o.emptyFrames > 100000)
                return "--empty-frames needs a number of frames";
        } else if (a == "--loop") {
            o.loop = true;
        } else if (a == "--queue") {
            if (!value(v) || (o.queue = v.toInt(&ok), !ok) || o.queue < 1 || o.queue > 100000)
                return "--queue needs a number of vehicles";
        } else if (a == "--gap-frames") {
            // N, or a range N-M each gap is drawn from.
            const QStringList range = value(v) ? v.split('-') : QStringList();
            bool maxOk = true;
            // "60-75" gives gapFrames 60 and gapFramesMax 75, "60" leaves gapFramesMax at -1, and
            // "75-60" fails because the maximum is below the minimum; a missing value yields an
            // empty range and ok stays false.
            if (range.size() == 1 || range.size() == 2)
                o.gapFrames = range[0].toInt(&ok);
            if (range.size() == 2)
                o.gapFramesMax = range[1].toInt(&maxOk);
            if (!ok || !maxOk || o.gapFrames < 0 || o.gapFrames > 100000 || o.gapFramesMax > 100000
                || (range.size() == 2 && o.gapFramesMax < o.gapFrames))
                return "--gap-frames needs a number of frames, or a range of them (60-75)";
        } else if (a == "--weight") {
            if (!value(v) || (o.weight = v.toInt(&ok), !ok) || o.weight < 0 || o.weight > 999999)
                return "--weight needs a weight in kg (0 to 999999)";
        } else if (a == "--axles") {
            if (!value(v))
                return "--axles needs the axles' distances behind the vehicle front";
            // "1200,4800" gives axles 1200 and 4800 mm behind the front, in the order given; an
            // empty part or a value above 100000 ends parsing with an error.
            for (const QString &axle : v.split(',')) {
                const int mm = axle.toInt(&ok);
                if (!ok || mm < 0 || mm > 100000)
                    return "--axles needs distances in mm, separated by commas";
                o.axles.push_back(mm);
            }
        } else if (a == "--axle-sensor-at") {
            if (!value(v) || (o.axleSensorAt = v.toInt(&ok), !ok) || o.axleSensorAt < 0)
                return "--axle-sensor-at needs a front distance in mm";
        } else if (a == "--cameras") {
            o.cameras = true;
        } else if (a == "--drop") {
            const QStringList parts = value(v) ? v.split(':') : QStringList();
            SimulatedLane::Drop drop;
            bool frameOk = false;
            bool countOk = false;
            // "left:200:100" drops the left scanner at frame 200 for 100 frames; any other number
            // of parts leaves frameOk false and is rejected.
            if (parts.size() == 3) {
                drop.device = parts[0];
                drop.atFrame = parts[1].toInt(&frameOk);
                drop.frames = parts[2].toInt(&countOk);
            }
            if (!frameOk || !countOk || drop.atFrame < 0 || drop.frames < 1
                || !QStringList { "left", "right", "front", "scale" }.contains(drop.device))
                return "--drop needs left, right, front or scale, the frame and the number of "
                       "frames (left:200:100)";
            o.drops.push_back(drop);
        } else if (a.startsWith("--")) {
            return "unknown option " + a;
        } else {
            o.records << a;
        }
    }
    return o.records.isEmpty() ? QStringLiteral("no record given") : QString();
}

void say(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

// An integer from the Calibration section of the private profile, or the default when the key is
// absent.
int calibration(const char *key, int defaultValue)
{
    return PrivateProfile::readInt("Calibration", key, defaultValue);
}

// Both side scanners listen on the same port and differ in address; each side's scene comes from
// the passage with that side's calibrated position and rotation.
std::unique_ptr<SimulatedRod4Scanner> sideScanner(
    const RecordedPassage &passage, bool left, int port)
{
    const QString address = PrivateProfile::readString(
        "TCP", left ? "IPLeft" : "IPRight", left ? "192.168.60.3" : "192.168.60.4");
    auto scene = std::make_unique<SideScene>(passage, left,
        calibration(left ? "LeftX" : "RightX", 6000), calibration(left ? "LeftY" : "RightY", 4500),
        calibration(left ? "LeftRotate" : "RightRotate", 0));
    return std::make_unique<SimulatedRod4Scanner>(
        left ? "left" : "right", QHostAddress(address), quint16(port), std::move(scene), 1);
}

// The front scene takes its geometry from calibration only, not from the passage; its warning
// reports a vehicle distance the configured geometry cannot show.
std::unique_ptr<SimulatedRod4Scanner> frontScanner()
{
    FrontScene::Geometry g;
    g.start = calibration("FrontStart", 280);
    g.end = calibration("FrontEnd", 500);
    g.rotate = calibration("FrontRotate", 0);
    g.x = calibration("FrontX", 5500);
    g.y = calibration("FrontY", 1900);
    auto scene = std::make_unique<FrontScene>(g);
    scene->setWarning([](int distance) {
        say(QStringLiteral("gantrix-cli sim: the front geometry of the station file cannot show "
                           "a vehicle at %1 mm (FrontEnd, FrontX, FrontY)")
                .arg(distance));
    });
    const QString address = PrivateProfile::readString("TCP", "IPFront", "192.168.60.5");
    const int port = PrivateProfile::readInt("TCP", "FrontPort", 2111);
    return std::make_unique<SimulatedRod4Scanner>(
        "front", QHostAddress(address), quint16(port), std::move(scene), 0);
}

void warnFrontGeometry(int distance)
{
    say(QStringLiteral("gantrix-cli sim: the front geometry of the station file cannot show "
                       "a vehicle at %1 mm (FrontX, FrontY)")
            .arg(distance));
}

// The RSL 430 sends its datagrams to the station's local address and the front port.
std::unique_ptr<SimulatedDevice> rslScanner()
{
    // The local address comes from the user settings, falling back to the user defaults.
    const QString station
        = UserSettings::value("V1.0/LocalIP", UserDefaults::value("V1.0/LocalIP")).toString();
    const int port = PrivateProfile::readInt("TCP", "FrontPort", 2111);
    auto device = std::make_unique<SimulatedRsl430Scanner>(QHostAddress(station), quint16(port),
        calibration("FrontX", 5500), calibration("FrontY", 1900));
    // The configured front scanner address is passed as the device's source address.
    device->setSourceAddress(
        QHostAddress(PrivateProfile::readString("TCP", "IPFront", "192.168.60.5")));
    device->setWarning(warnFrontGeometry);
    return device;
}

// The SICK LMS listens where the station's front scanner is configured.
std::unique_ptr<SimulatedDevice> sickScanner()
{
    const QString address = PrivateProfile::readString("TCP", "IPFront", "192.168.60.5");
    const int port = PrivateProfile::readInt("TCP", "FrontPort", 2111);
    // The password is read with the key and default constants of pacpus::SickLMSSensor and trimmed
    // of surrounding whitespace.
    const QString password
        = StationSettings::value(QString::fromLatin1(pacpus::SickLMSSensor::AccessPasswordKey),
            QString::fromLatin1(pacpus::SickLMSSensor::DefaultAccessPassword))
              .toString()
              .trimmed();
    auto device = std::make_unique<SimulatedSickScanner>(QHostAddress(address), quint16(port),
        calibration("FrontX", 5500), calibration("FrontY", 1900), password);
    device->setWarning(warnFrontGeometry);
    device->setCommandLog([](const QString &line) { say(line); });
    return device;
}

// A user setting as text, with the user default as fallback.
QString userOption(const char *key)
{
    const QString name = QString::fromLatin1(key);
    return UserSettings::value(name, UserDefaults::value(name)).toString();
}

// The scale and the axle sensor on the lines the station's user settings name,
// and the two cameras where the station looks for them.
QString addAuxiliaryDevices(
    SimulatedLane &lane, const RecordedPassage &passage, const SimOptions &o)
{
    // With --weight 0 a scale is still added and reports 0 kg; only the unset -1 leaves it out.
    if (o.weight >= 0) {
        lane.addDevice(std::make_unique<SimulatedScale>(
            o.weight, userOption("V1.0/WeightComPort").toInt(), StationSettings::defaultPath()));
    }
    // Without --axle-sensor-at the sensor sits at the passage's first distance.
    if (!o.axles.empty()) {
        lane.addDevice(std::make_unique<SimulatedAxleSensor>(o.axles,
            o.axleSensorAt >= 0 ? o.axleSensorAt : passage.firstDistance(),
            userOption("V1.0/AxisDistancePort").toInt(), StationSettings::defaultPath()));
    }
    if (o.cameras) {
        const QString pattern = UserSettings::value("V1.0/CameraSnapshotUrl").toString();
        // A blank pattern returns the error before any camera is added; the front camera gets
        // number 1, the rear one number 2.
        if (pattern.trimmed().isEmpty())
            return "--cameras: the station has no snapshot address (V1.0/CameraSnapshotUrl)";
        int number = 1;
        for (const char *key : { "V1.0/FrontCameraIP", "V1.0/RearCameraIP" }) {
            lane.addDevice(std::make_unique<SimulatedCamera>(number++, userOption(key), pattern,
                userOption("V1.0/CameraUser"), userOption("V1.0/CameraPassword")));
        }
    }
    return {};
}

} // namespace

int SimCommand::run(const QStringList &arguments)
{
    SimOptions o;
    if (const QString error = parse(arguments, o); !error.isEmpty())
        return usage(error);
    QStringList records;
    // Existing records are made absolute before the working folder changes, so relative paths
    // still point where the caller meant; names that do not exist are passed on as given.
    for (const QString &record : o.records)
        records << (QFileInfo::exists(record) ? QFileInfo(record).absoluteFilePath() : record);
    if (!o.workdir.isEmpty() && !QDir::setCurrent(o.workdir))
        return usage("cannot enter " + o.workdir);

    // Several records take turns on one lane: they must share its geometry.
    std::vector<RecordedPassage> passages(size_t(records.size()));
    QString error;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!passages[size_t(i)].load(RecordPrefix::fromRecordPath(records[i]), error)) {
            say("gantrix-cli sim: " + error);
            return 2;
        }
        // Every record, the first included, is compared with the first on both sides: first beam,
        // last beam and background must all match.
        for (bool left : { true, false }) {
            const RecordedPassage::Side &a = passages[0].side(left);
            const RecordedPassage::Side &b = passages[size_t(i)].side(left);
            if (a.first != b.first || a.last != b.last || a.background != b.background) {
                say("gantrix-cli sim: " + records[i]
                    + " was recorded on another lane (beams or background differ from " + records[0]
                    + ")");
                return 2;
            }
        }
    }
    const RecordedPassage &passage = passages[0];
    const QString record = records[0];
    // The exit statuses follow a split: 1 bad usage, 2 an unreadable record or one from another
    // lane, 4 a station setting or lane start the simulation cannot serve.
    if (PrivateProfile::readString("Connection", "Type", "TCP") == "SERIAL") {
        say("gantrix-cli sim: the station file selects serial scanners; the lane plays TCP only");
        return 4;
    }

    SimulatedLane::Options options;
    options.rate = o.rate;
    options.emptyFrames = o.emptyFrames;
    options.loop = o.loop;
    options.gapFrames = o.gapFrames;
    options.gapFramesMax = o.gapFramesMax;
    // Several records without --queue: each once.
    options.queue = records.size() > 1 && o.queue == 1 ? int(records.size()) : o.queue;
    // The turns point into passages, which is not resized after this, so the pointers stay valid
    // while the lane runs.
    std::vector<const RecordedPassage *> turns;
    for (const RecordedPassage &p : passages)
        turns.push_back(&p);
    SimulatedLane lane(turns, options);
    const int port = PrivateProfile::readInt("TCP", "Port", 9008);
    lane.addDevice(sideScanner(passage, true, port));
    lane.addDevice(sideScanner(passage, false, port));
    // LidarType 0 selects the ROD4 front scanner, 2 the SICK LMS, 3 the RSL 430; any other value
    // reaches the default case.
    switch (PrivateProfile::readInt("LidarType", "Front", 0)) {
    case 0:
        lane.addDevice(frontScanner());
        break;
    case 2:
        lane.addDevice(sickScanner());
        break;
    case 3:
        lane.addDevice(rslScanner());
        break;
    default:
        // Without a front scanner the station measures with the ODS sensor.
        lane.addDevice(std::make_unique<SimulatedOdsSensor>(
            PrivateProfile::readString("ODS", "ComPort", "2").toInt(),
            StationSettings::defaultPath()));
        break;
    }
    // The light curtain plays the curtain record of a single passage.
    const QString pinRecord = RecordPrefix::fromRecordPath(record) + "Pin.rec";
    // The curtain record is the record prefix followed by "Pin.rec" and is played only when that
    // file exists.
    if (records.size() == 1 && QFileInfo::exists(pinRecord)) {
        lane.addDevice(std::make_unique<SimulatedLightCurtain>(pinRecord,
            PrivateProfile::readString("CML", "ComPort", "7").toInt(),
            StationSettings::defaultPath()));
    }
    // The serial LED sign: what the station shows on it goes to stdout.
    if (StationSettings::value("LED/LEDType", "1").toInt() == 2) {
        // A LEDType of 2 selects the serial sign; any other type adds no sign device.
        lane.addDevice(
            std::make_unique<SimulatedLedSign>(StationSettings::value("LED/LEDPort", "1").toInt(),
                StationSettings::defaultPath(), [](const QString &line) {
                    std::printf("gantrix-cli sim: %s\n", line.toUtf8().constData());
                    std::fflush(stdout);
                }));
    }
    if (const QString e = addAuxiliaryDevices(lane, passage, o); !e.isEmpty()) {
        say("gantrix-cli sim: " + e);
        return 4;
    }
    // The command log is attached after every device has been added, so each ROD4 scanner, side
    // and front, gets it; the SICK scanner got its own in sickScanner().
    for (const auto &device : lane.devices()) {
        if (auto *scanner = qobject_cast<SimulatedRod4Scanner *>(device.get()))
            scanner->setCommandLog([](const QString &line) { say(line); });
    }
    // A drop naming a device this lane does not have returns the usage error, status 1.
    for (const SimulatedLane::Drop &drop : o.drops) {
        if (!lane.addDrop(drop))
            return usage("--drop: the lane has no " + drop.device + " to drop");
    }

    if (!lane.start(error)) {
        say("gantrix-cli sim: " + error);
        return 4;
    }
    QStringList listening;
    for (const auto &device : lane.devices())
        listening << device->description();
    // The frame count printed is that of the first record's passage.
    std::printf("gantrix-cli sim: listening: %s; passage of %d frames at %g Hz\n",
        listening.join(", ").toLocal8Bit().constData(), passage.slotCount(), options.rate);
    std::fflush(stdout);

    QObject::connect(&lane, &SimulatedLane::passagePlayed,
        [](int count) { say(QStringLiteral("gantrix-cli sim: passage %1 sent").arg(count)); });
    // The lane's finished signal ends the event loop with status 0, which exec() returns as the
    // command's exit status.
    QObject::connect(&lane, &SimulatedLane::finished, QCoreApplication::instance(),
        [] { QCoreApplication::exit(0); });
    return QCoreApplication::exec();
}
