#include "LiveCommand.h"

#include "acquisition/ROD4Scanner.h"
#include "acquisition/ROD4ScannerFront.h"
#include "acquisition/serial/AxleSensor.h"
#include "acquisition/serial/StationClock.h"
#include "acquisition/serial/WeighingUnit.h"
#include "engine/DeviceSupervisor.h"
#include "engine/Gantrix.h"
#include "engine/PassageResult.h"
#include "engine/VehicleCategories.h"
#include "foundation/DailyLogFile.h"
#include "foundation/JsonText.h"
#include "foundation/SoftwareIdentification.h"
#include "foundation/StationPaths.h"
#include "foundation/StationSettings.h"
#include "foundation/UserDefaults.h"
#include "foundation/UserSettings.h"
#include "station/AxleEvaluation.h"
#include "station/LedSign.h"
#include "station/RemoteControlProtocol.h"
#include "station/ResultDisplay.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QMetaObject>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct LiveOptions {
    QString workdir;
    int passages = 1;
    int timeout = 120;
    QString background = "learn";
    int bodyType = -1;
    QString category;
    bool lightCurtain = false;
    QString startAxle = "2";
    bool log = false;
};

// Exit status of the command.
constexpr int ExitOk = 0;
constexpr int ExitUsage = 1;
constexpr int ExitNoDevice = 4;
constexpr int ExitTimeout = 5;
constexpr int ExitNoBackground = 6;

int liveUsage(const QString &message)
{
    std::fprintf(stderr,
        "gantrix-cli live: %s (usage: gantrix-cli live [--workdir DIR] [--passages N] "
        "[--timeout S] [--background learn|load|synthetic] [--body-type N | --category CODE] "
        "[--light-curtain] [--start-axle S] [--log])\n",
        message.toLocal8Bit().constData());
    return ExitUsage;
}

QString parse(const QStringList &args, LiveOptions &o)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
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
            if (!value(v) || (o.passages = v.toInt(&ok), !ok) || o.passages < 0)
                return "--passages needs a number of passages (0: no limit)";
        } else if (a == "--timeout") {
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
    if (o.bodyType >= 0 && !o.category.isEmpty())
        return "--body-type and --category exclude each other";
    return {};
}

void liveSay(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

// A vehicle that went by without a passage: the reason and when it was seen.
QByteArray notMeasuredJson(int reason, const QDateTime &seen)
{
    return "{\"result\":\"" + QByteArray(PassageResult::name(PassageResult::NotMeasured))
        + "\",\"reason\":\"" + PassageResult::reasonName(reason)
        + "\",\"time\":" + JsonText::quoted(seen.toString(Qt::ISODateWithMs)) + "}";
}

// The result of one passage, as `measure` prints it plus the record prefix.
struct LivePassageLine {
    int result = PassageResult::Ok;
    // The device whose loss ended the passage (its key), for device_lost.
    QString device;
    int length = 0, width = 0, height = 0, leftfender = 0, rightfender = 0, cargoboxwidth = 0,
        cargoboxlength = 0;
    QString imagename;

    QByteArray json(const Gantrix &engine) const
    {
        const Passage &p = engine.CurrentPassage();
        auto field = [](const char *name, int v) {
            return QByteArray(",\"") + name + "\":" + QByteArray::number(v);
        };
        auto number = [](double v) { return QByteArray::number(v, 'g', 12); };
        const QByteArray lost
            = device.isEmpty() ? QByteArray() : ",\"device\":" + JsonText::quoted(device);
        return "{\"result\":\"" + QByteArray(PassageResult::name(result)) + "\"" + lost
            + field("length", length) + field("width", width) + field("height", height)
            + field("leftfender", leftfender) + field("rightfender", rightfender)
            + field("cargoboxwidth", cargoboxwidth) + field("cargoboxlength", cargoboxlength)
            + ",\"imagename\":" + JsonText::quoted(imagename) + field("kingpin", p.kingpinPosition)
            + field("curtainspan", p.curtainSpan) + field("travelremainder", p.travelRemainder)
            + ",\"leftspeed\":" + number(p.leftSpeed) + ",\"rightspeed\":" + number(p.rightSpeed)
            + ",\"recordprefix\":" + JsonText::quoted(engine.RecordPrefix()) + ",\"software\":"
            + JsonText::quoted(SoftwareIdentification::current().fullText()) + "}";
    }
};

// Names the devices that did not connect and why, in one line.
QString missingDevices(const Gantrix &engine)
{
    if (!engine.StartUpFailures().isEmpty())
        return engine.StartUpFailures().join("; ");
    QStringList missing;
    if (!engine.FrontConnected() && !engine.DistanceSensorOpened()) {
        const QString why = engine.FrontScanner()->lastError();
        missing << (why.isEmpty() ? QStringLiteral("front scanner") : why)
                + QStringLiteral(" (no distance sensor either)");
    }
    for (const ROD4Scanner *side : { engine.LeftScanner(), engine.RightScanner() }) {
        if (!(side->isLeft() ? engine.LeftConnected() : engine.RightConnected())) {
            const QString why = side->lastError();
            missing << (why.isEmpty()
                    ? QStringLiteral("%1 side scanner").arg(side->isLeft() ? "left" : "right")
                    : why);
        }
    }
    return missing.isEmpty() ? QStringLiteral("a device does not start") : missing.join("; ");
}

// The station's outputs that work without the window: the LED sign of the
// station file and, with Calibration/Orvel on, the result datagram to the
// lane host (V1.0/ServerIP:V1.0/ServerPort) after each measured passage.
class LiveOutputs
{
public:
    explicit LiveOutputs(int bodyType)
        : m_bodyType(bodyType)
    {
        m_sign.welcome();
        if (QVariant(StationSettings::value(QStringLiteral("Calibration/Orvel"), "0")).toBool()) {
            m_orvel = std::make_unique<QUdpSocket>();
            m_server = QHostAddress(userOption("V1.0/ServerIP"));
            m_serverPort = quint16(userOption("V1.0/ServerPort").toUInt());
        }
    }
    // The station is left.
    void goodbye() { m_sign.goodbye(false); }

    void measuring() { m_sign.controlSpeed(QString()); }
    void overSpeed() { m_sign.overSpeed(); }
    void noVehicle() { m_sign.noVehicle(); }
    void result(int length, int width, int height, int leftfender)
    {
        // Without a job there is no reference to judge against: the plain header.
        m_sign.result(QStringLiteral("  测量结果:  "),
            ResultDisplay::dimensionText(
                QString::number(length), QString::number(width), QString::number(height)));
        if (!m_orvel)
            return;
        RemoteControlProtocol::OrvelResult r;
        r.length = QString::number(length);
        r.width = QString::number(width);
        r.height = QString::number(height);
        if (ResultDisplay::showsFenderAndCargo(m_bodyType))
            r.leftFender = ResultDisplay::measuredText(leftfender);
        if (m_orvel->writeDatagram(RemoteControlProtocol::orvelDatagram(r), m_server, m_serverPort)
            < 0)
            liveSay("gantrix-cli live: result datagram not sent: " + m_orvel->errorString());
    }

private:
    static QString userOption(const char *key)
    {
        const QString name = QString::fromLatin1(key);
        return UserSettings::value(name, UserDefaults::value(name)).toString();
    }

    int m_bodyType;
    LedSign m_sign;
    std::unique_ptr<QUdpSocket> m_orvel;
    QHostAddress m_server;
    quint16 m_serverPort = 0;
};

class LiveStation : public QObject
{
public:
    LiveStation(Gantrix &engine, const LiveOptions &options, LiveOutputs &outputs)
        : m_engine(engine)
        , m_options(options)
        , m_outputs(outputs)
    { }

    // Runs until N passages were measured or the time-out; returns the exit status.
    int run()
    {
        // Printed where they are emitted, so that none is lost when the last passage ends the run.
        QObject::connect(
            &m_engine, &Gantrix::Processing, this, [](const QString &info) { liveSay(info); },
            Qt::DirectConnection);
        QObject::connect(
            &m_engine, &Gantrix::NoticeRequested, this,
            [](const QString &title, const QString &text) { liveSay(title + ": " + text); },
            Qt::DirectConnection);
        // The pipeline runs on the engine's pipeline thread: take its results
        // there, while the passage's values are still the engine's, and report
        // them on this thread.
        QObject::connect(
            &m_engine, &Gantrix::FileReadFailed, this,
            [this] { finishPassage(PassageResult::FileReadFailed); }, Qt::DirectConnection);
        QObject::connect(
            &m_engine, &Gantrix::VehicleSpeedIsOverSpeed, this,
            [this] { finishPassage(PassageResult::OverSpeed); }, Qt::DirectConnection);
        QObject::connect(
            &m_engine, &Gantrix::DeviceLostInPassage, this,
            [this](int device) {
                finishPassage(PassageResult::DeviceLost, DeviceSupervisor::deviceKey(device));
            },
            Qt::DirectConnection);
        QObject::connect(
            &m_engine, &Gantrix::DeviceLost, this,
            [](int device, const QString &reason) {
                liveSay(QStringLiteral("gantrix-cli live: %1 (%2: %3)")
                            .arg(DeviceSupervisor::lostText(device),
                                DeviceSupervisor::deviceKey(device), reason));
            },
            Qt::DirectConnection);
        QObject::connect(
            &m_engine, &Gantrix::DeviceRestored, this,
            [](int device) {
                liveSay(QStringLiteral("gantrix-cli live: %1 (%2)")
                            .arg(DeviceSupervisor::restoredText(device),
                                DeviceSupervisor::deviceKey(device)));
            },
            Qt::DirectConnection);
        QObject::connect(
            &m_engine, &Gantrix::NoVehicle, this,
            [this] { finishPassage(PassageResult::NoVehicle); }, Qt::DirectConnection);
        QObject::connect(
            &m_engine, &Gantrix::SeveralVehicles, this,
            [this] { finishPassage(PassageResult::SeveralVehicles); }, Qt::DirectConnection);
        // A vehicle that had no passage: its line, on this thread. It is no
        // passage of the --passages count.
        QObject::connect(&m_engine, &Gantrix::NotMeasured, this,
            [this](int reason, const QDateTime &seen) { notMeasured(reason, seen); });
        // The lane and the axle events, on this thread.
        QObject::connect(&m_engine, &Gantrix::LaneOccupied, this,
            [] { liveSay(QStringLiteral("gantrix-cli live: 车道内有车辆，请等待车辆驶离")); });
        QObject::connect(&m_engine, &Gantrix::VehicleIn, this, [this] { vehicleIn(); });
        QObject::connect(&m_engine, &Gantrix::VehicleOut, this, [this] { vehicleOut(); });
        QObject::connect(
            &m_engine, &Gantrix::ScanComplete, this,
            [this](int length, int width, int height, int leftfender, int rightfender,
                int cargoboxwidth, int cargoboxlength, const std::string &imagename) {
                m_current.length = length;
                m_current.width = width;
                m_current.height = height;
                m_current.leftfender = leftfender;
                m_current.rightfender = rightfender;
                m_current.cargoboxwidth = cargoboxwidth;
                m_current.cargoboxlength = cargoboxlength;
                m_current.imagename = QString::fromStdString(imagename);
                finishPassage(PassageResult::Ok);
            },
            Qt::DirectConnection);

        setUpAuxiliaryDevices();
        if (!m_engine.InitSystem()) {
            liveSay("gantrix-cli live: " + missingDevices(m_engine));
            return ExitNoDevice;
        }
        if (!takeBackground())
            return ExitNoBackground;

        QTimer::singleShot(m_options.timeout * 1000, this, [this] {
            if (m_options.timeout == 0) // no time limit
                return;
            QString lost;
            for (int device = 0; device < DeviceSupervisor::DeviceCount; ++device) {
                if (m_engine.Supervisor().isLost(device))
                    lost += QStringLiteral("; %1 is lost").arg(DeviceSupervisor::deviceKey(device));
            }
            liveSay(
                QStringLiteral("gantrix-cli live: %1 s passed before %2 passage(s) were measured%3")
                    .arg(m_options.timeout)
                    .arg(m_options.passages)
                    .arg(lost));
            QCoreApplication::exit(ExitTimeout);
        });
        arm();
        return QCoreApplication::exec();
    }

private:
    bool takeBackground()
    {
        if (m_options.background == "load") {
            if (!m_engine.LoadBackground()) {
                liveSay(
                    "gantrix-cli live: cannot load Background/Left.bkg and Background/Right.bkg");
                return false;
            }
        } else if (m_options.background == "synthetic") {
            m_engine.BuildSyntheticBackground();
        } else {
            m_engine.LearnBackground();
        }
        return true;
    }

    // Starts measuring as soon as the background is ready (the scanners learn it
    // from live frames first).
    void arm()
    {
        if (m_engine.StartMeasure()) {
            if (m_axles) {
                m_axleEvents.clear();
                m_inLane = false;
                m_axles->startPolling();
            }
            liveSay(QStringLiteral("gantrix-cli live: measuring"));
            m_outputs.measuring();
            return;
        }
        QTimer::singleShot(100, this, [this] { arm(); });
    }

    // On the scanner thread, inside the pipeline.
    void finishPassage(int result, const QString &device = {})
    {
        LivePassageLine r = m_current;
        m_current = {};
        if (result != PassageResult::Ok)
            r = {};
        r.result = result;
        r.device = device;
        const QByteArray line = r.json(m_engine);
        const QString prefix = m_engine.RecordPrefix();
        const int kingpin = m_engine.KingpinPosition();
        QMetaObject::invokeMethod(
            this, [this, r, line, prefix, kingpin] { report(r, auxiliary(line, prefix, kingpin)); },
            Qt::QueuedConnection);
    }

    static bool userFlag(const char *key)
    {
        const QString name = QString::fromLatin1(key);
        return UserSettings::value(name, UserDefaults::value(name)).toString().toInt() != 0;
    }
    static int userNumber(const char *key)
    {
        const QString name = QString::fromLatin1(key);
        return UserSettings::value(name, UserDefaults::value(name)).toInt();
    }

    // The scale and the axle sensor, as the station's options enable them.
    void setUpAuxiliaryDevices()
    {
        if (userFlag("V1.0/MeasureWeight") && userFlag("V1.0/CheckWeight")) {
            m_scale = std::make_unique<WeighingUnit>();
            if (!m_scale->open(userNumber("V1.0/WeightComPort"), userNumber("V1.0/WeightBaud")))
                liveSay(QStringLiteral("gantrix-cli live: the scale's line does not open"));
            QObject::connect(
                &m_scale->timer(), &QTimer::timeout, this, [this] { m_scale->poll(); });
            m_scale->timer().start();
        }
        if (userFlag("V1.0/CheckAxisDisatnce")) {
            m_axles = std::make_unique<AxleSensor>(m_engine.FrontScanner());
            if (!m_axles->open(
                    userNumber("V1.0/AxisDistancePort"), userNumber("V1.0/AxisDistanceBaud")))
                liveSay(QStringLiteral("gantrix-cli live: the axle sensor's line does not open"));
            QObject::connect(&m_axles->timer(), &QTimer::timeout, this, [this] { pollAxles(); });
        }
    }

    // Only the axle events between the vehicle entering and leaving belong to
    // its passage: those from before (or from waiting for an empty lane) go.
    // Events read before the vehicle came are dropped, those read before it
    // left are kept, however late the poll.
    void vehicleIn()
    {
        if (m_axles)
            pollAxles();
        m_axleEvents.clear();
        m_inLane = true;
    }
    void vehicleOut()
    {
        if (m_axles)
            pollAxles();
        m_inLane = false;
    }
    void pollAxles()
    {
        std::vector<AxleEvent> events;
        m_axles->poll(events);
        if (m_inLane)
            m_axleEvents.insert(m_axleEvents.end(), events.begin(), events.end());
    }

    // Adds the weight and the axle distances to a passage's line; the axle
    // events go into the passage's front record as the window writes them.
    QByteArray auxiliary(QByteArray line, const QString &prefix, int kingpin)
    {
        QByteArray extra;
        if (m_scale)
            extra += ",\"weight\":" + QByteArray::number(m_scale->currentWeight());
        if (m_axles) {
            m_axles->stopPolling();
            if (!prefix.isEmpty() && line.startsWith("{\"result\":\"ok\""))
                AxleBlock::append(prefix + "F.rec", m_axleEvents);
            AxleEvaluation::Input in;
            in.category = m_options.category;
            in.startAxle = m_options.startAxle;
            in.pinPosition = userFlag("V1.0/AxisMeasurePinPos");
            in.kingpin = kingpin;
            in.offsetWheelPin = userNumber("V1.0/OffsetWheelPin");
            in.axisDistance = StationSettings::value("Calibration/AxisDistance", "0").toInt();
            const AxleEvaluation::Result r = AxleEvaluation::evaluate(m_axleEvents, in);
            QByteArrayList values;
            for (const auto &d : r.distances)
                values << (d ? QByteArray::number(*d) : QByteArray("null"));
            extra += ",\"axleevents\":" + QByteArray::number(qsizetype(m_axleEvents.size()))
                + ",\"axledistances\":[" + values.join(',') + "]";
        }
        if (!extra.isEmpty() && line.endsWith('}'))
            line.insert(line.size() - 1, extra);
        return line;
    }

    void notMeasured(int reason, const QDateTime &seen)
    {
        liveSay(QStringLiteral("gantrix-cli live: 车辆未测量（%1）")
                    .arg(QString::fromUtf8(PassageResult::reasonText(reason))));
        const QByteArray line = notMeasuredJson(reason, seen);
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

    void report(const LivePassageLine &r, const QByteArray &line)
    {
        if (r.result == PassageResult::Ok)
            m_outputs.result(r.length, r.width, r.height, r.leftfender);
        else if (r.result == PassageResult::OverSpeed)
            m_outputs.overSpeed();
        else if (r.result == PassageResult::NoVehicle)
            m_outputs.noVehicle();
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        if (++m_measured >= m_options.passages && m_options.passages > 0) {
            QCoreApplication::exit(ExitOk);
            return;
        }
        arm();
    }

    Gantrix &m_engine;
    LiveOptions m_options;
    LiveOutputs &m_outputs;
    LivePassageLine m_current;
    int m_measured = 0;
    std::unique_ptr<WeighingUnit> m_scale;
    std::unique_ptr<AxleSensor> m_axles;
    std::vector<AxleEvent> m_axleEvents;
    bool m_inLane = false;
};

} // namespace

int LiveCommand::run(const QStringList &arguments)
{
    LiveOptions o;
    if (const QString error = parse(arguments, o); !error.isEmpty())
        return liveUsage(error);
    if (!o.workdir.isEmpty() && !QDir::setCurrent(o.workdir))
        return liveUsage("cannot enter " + o.workdir);
    if (o.log)
        DailyLogFile::install(
            StationPaths::logDir(), QStringLiteral("gantrix-cli"), StationPaths::logKeepDays());

    int bodyType = o.bodyType;
    if (!o.category.isEmpty())
        bodyType = VehicleCategories::bodyTypeForCategory(o.category);

    StationClock clock;
    int status = ExitOk;
    {
        Gantrix engine;
        engine.SetBodyType(qMax(0, bodyType));
        engine.SetLightCurtainEnabled(o.lightCurtain);
        LiveOutputs outputs(qMax(0, bodyType));
        LiveStation station(engine, o, outputs);
        status = station.run();
        outputs.goodbye();
        engine.ShutdownSystem();
    }
    return status;
}
