#include "LiveStation.h"

#include "acquisition/ROD4Scanner.h"
#include "acquisition/ROD4ScannerFront.h"
#include "acquisition/serial/AxleSensor.h"
#include "acquisition/serial/StationClock.h"
#include "acquisition/serial/WeighingUnit.h"
#include "engine/DeviceSupervisor.h"
#include "engine/Gantrix.h"
#include "engine/PassageResult.h"
#include "engine/VehicleCategories.h"
#include "foundation/JsonText.h"
#include "foundation/SoftwareIdentification.h"
#include "foundation/StationSettings.h"
#include "foundation/UserDefaults.h"
#include "foundation/UserSettings.h"
#include "records/DailySerialCounter.h"
#include "records/LocalDatabase.h"
#include "station/AxleEvaluation.h"
#include "station/PassageAxleEvents.h"
#include "station/ResultDisplay.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

void liveSay(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

void livePrintLine(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A vehicle that went by without a passage: the reason and when it was seen.
QByteArray notMeasuredJson(int reason, const QDateTime &seen)
{
    return "{\"result\":\"" + QByteArray(PassageResult::name(PassageResult::NotMeasured))
        + "\",\"reason\":\"" + PassageResult::reasonName(reason)
        + "\",\"time\":" + JsonText::quoted(seen.toString(Qt::ISODateWithMs)) + "}";
}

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

bool liveUserFlag(const char *key)
{
    const QString name = QString::fromLatin1(key);
    return UserSettings::value(name, UserDefaults::value(name)).toString().toInt() != 0;
}

int liveUserNumber(const char *key)
{
    const QString name = QString::fromLatin1(key);
    return UserSettings::value(name, UserDefaults::value(name)).toInt();
}

// The station's line code, the start of every serial number: the first row of
// table SETTING in the local database, read without changing the file. Empty
// when the database is not there (the station program creates it).
QString liveLineCode()
{
    const QString path = QFileInfo(LocalDatabase::DefaultPath).absoluteFilePath();
    if (!QFileInfo::exists(path)) {
        liveSay(
            "gantrix-cli live: no local database " + path + "; serial numbers have no line code");
        return {};
    }
    const QString connection = QStringLiteral("live-line-code");
    QString lineCode;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(LocalDatabase::DriverName, connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("SELECT linecode FROM SETTING")) && query.next())
            lineCode = query.value(0).toString();
        else
            liveSay("gantrix-cli live: no station row in SETTING of " + path
                + "; serial numbers have no line code");
    }
    QSqlDatabase::removeDatabase(connection);
    return lineCode;
}

} // namespace

QByteArray LivePassage::json(const Gantrix &engine) const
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
        + ",\"recordprefix\":" + JsonText::quoted(engine.RecordPrefix())
        + ",\"software\":" + JsonText::quoted(SoftwareIdentification::current().fullText()) + "}";
}

LiveOutputs::LiveOutputs()
{
    m_sign.welcome();
}

void LiveOutputs::resultDatagram(const LiveResult &result)
{
    RemoteControlProtocol::OrvelResult r;
    r.length = result.length;
    r.width = result.width;
    r.height = result.height;
    r.leftFender = result.leftFender;
    r.axleDistances = result.axleDistances;
    m_link.sendResult(r);
}

LiveStation::LiveStation(Gantrix &engine, const LiveOptions &options, LiveOutputs &outputs)
    : m_engine(engine)
    , m_options(options)
    , m_outputs(outputs)
{ }

LiveStation::~LiveStation() = default;

void LiveStation::connectEngine()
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
    // The lane host learns of a lost device and of its return (on this thread).
    QObject::connect(&m_engine, &Gantrix::DeviceLost, this, [this] { stationDeviceLost(0); });
    QObject::connect(
        &m_engine, &Gantrix::DeviceRestored, this, [this] { stationDeviceRestored(0); });
    QObject::connect(
        &m_outputs.sign(), &LedSign::deviceLost, this, [this] { stationDeviceLost(LostSign); });
    QObject::connect(&m_outputs.sign(), &LedSign::deviceRestored, this,
        [this] { stationDeviceRestored(LostSign); });
    QObject::connect(
        &m_engine, &Gantrix::NoVehicle, this, [this] { finishPassage(PassageResult::NoVehicle); },
        Qt::DirectConnection);
    QObject::connect(
        &m_engine, &Gantrix::SeveralVehicles, this,
        [this] { finishPassage(PassageResult::SeveralVehicles); }, Qt::DirectConnection);
    // A vehicle that had no passage: its line, on this thread. It is no
    // passage of the --passages count.
    QObject::connect(&m_engine, &Gantrix::NotMeasured, this,
        [this](int reason, const QDateTime &seen) { notMeasured(reason, seen); });
    // The lane, on this thread.
    QObject::connect(&m_engine, &Gantrix::LaneOccupied, this,
        [] { liveSay(QStringLiteral("gantrix-cli live: 车道内有车辆，请等待车辆驶离")); });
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
    // The side scanners report their learned background (remote control).
    QObject::connect(m_engine.LeftScanner(), &ROD4Scanner::BackgroundOK, this,
        [this] { backgroundLearned(true); });
    QObject::connect(m_engine.RightScanner(), &ROD4Scanner::BackgroundOK, this,
        [this] { backgroundLearned(false); });
}

int LiveStation::run()
{
    connectEngine();
    setUpAuxiliaryDevices();
    if (m_options.remote) {
        // The lane host starts the devices and arms the station.
        m_lineCode = liveLineCode();
        m_statusCode = RemoteControlProtocol::RemoteReady;
    } else {
        if (!m_engine.InitSystem()) {
            liveSay("gantrix-cli live: " + missingDevices(m_engine));
            return LiveExit::NoDevice;
        }
        if (!takeBackground())
            return LiveExit::NoBackground;
    }

    QTimer::singleShot(m_options.timeout * 1000, this, [this] {
        if (m_options.timeout == 0) // no time limit
            return;
        QString lost;
        for (int device = 0; device < DeviceSupervisor::DeviceCount; ++device) {
            if (m_engine.Supervisor().isLost(device))
                lost += QStringLiteral("; %1 is lost").arg(DeviceSupervisor::deviceKey(device));
        }
        liveSay(QStringLiteral("gantrix-cli live: %1 s passed before %2 passage(s) were measured%3")
                    .arg(m_options.timeout)
                    .arg(m_options.passages)
                    .arg(lost));
        QCoreApplication::exit(LiveExit::Timeout);
    });
    if (!m_options.remote)
        arm();
    return QCoreApplication::exec();
}

bool LiveStation::takeBackground()
{
    if (m_options.background == "load") {
        if (!m_engine.LoadBackground()) {
            liveSay("gantrix-cli live: cannot load Background/Left.bkg and Background/Right.bkg");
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
void LiveStation::arm()
{
    armAxles();
    if (m_engine.StartMeasure()) {
        liveSay(QStringLiteral("gantrix-cli live: measuring"));
        m_outputs.sign().controlSpeed(QString());
        return;
    }
    QTimer::singleShot(100, this, [this] { arm(); });
}

// On the scanner thread, inside the pipeline.
void LiveStation::finishPassage(int result, const QString &device)
{
    LivePassage r = m_current;
    m_current = {};
    if (result != PassageResult::Ok)
        r = {};
    r.result = result;
    r.device = device;
    r.curtainSpan = m_engine.CurtainSpan();
    r.travelRemainder = m_engine.TravelRemainder();
    const QByteArray line = r.json(m_engine);
    const QString prefix = m_engine.RecordPrefix();
    const int kingpin = m_engine.KingpinPosition();
    const PassageSpan span = m_engine.LastPassageSpan();
    QMetaObject::invokeMethod(
        this,
        [this, r, line, prefix, kingpin, span] {
            LiveResult shown;
            const QByteArray whole = auxiliary(line, prefix, kingpin, span, shown);
            report(r, whole, prefix, shown);
        },
        Qt::QueuedConnection);
}

// The scale and the axle sensor, as the station's options enable them.
void LiveStation::setUpAuxiliaryDevices()
{
    if (liveUserFlag("V1.0/MeasureWeight") && liveUserFlag("V1.0/CheckWeight")) {
        m_scale = std::make_unique<WeighingUnit>();
        if (!m_scale->open(liveUserNumber("V1.0/WeightComPort"), liveUserNumber("V1.0/WeightBaud")))
            liveSay(QStringLiteral("gantrix-cli live: the scale's line does not open"));
        QObject::connect(&m_scale->timer(), &QTimer::timeout, this, [this] { pollScale(); });
        // When the line was lost, stamped on its reader thread as it happens.
        QObject::connect(
            m_scale.get(), &SerialLineReader::LinkLost, this,
            [this] {
                if (m_scaleLostAt.load() < 0.0)
                    m_scaleLostAt.store(StationClock::now());
            },
            Qt::DirectConnection);
        QObject::connect(
            m_scale.get(), &SerialLineReader::LinkRestored, this,
            [this] { m_scaleLostAt.store(-1.0); }, Qt::DirectConnection);
        QObject::connect(m_scale.get(), &SerialLineReader::LinkLost, this,
            [this] { stationDeviceLost(LostScale); });
        QObject::connect(m_scale.get(), &SerialLineReader::LinkRestored, this,
            [this] { stationDeviceRestored(LostScale); });
        m_scale->timer().start();
    }
    if (liveUserFlag("V1.0/CheckAxisDisatnce")) {
        m_axles = std::make_unique<AxleSensor>(m_engine.FrontScanner());
        if (!m_axles->open(
                liveUserNumber("V1.0/AxisDistancePort"), liveUserNumber("V1.0/AxisDistanceBaud")))
            liveSay(QStringLiteral("gantrix-cli live: the axle sensor's line does not open"));
        m_passageAxles = std::make_unique<PassageAxleEvents>(*m_axles, m_engine);
        QObject::connect(
            &m_axles->timer(), &QTimer::timeout, this, [this] { m_passageAxles->poll(); });
        QObject::connect(m_axles.get(), &SerialLineReader::LinkLost, this,
            [this] { stationDeviceLost(LostAxleSensor); });
        QObject::connect(m_axles.get(), &SerialLineReader::LinkRestored, this,
            [this] { stationDeviceRestored(LostAxleSensor); });
    }
}

// Only the axle events that arrived while the engine's next passage was under
// way belong to it: those from before (or from waiting for an empty lane) and
// after go, however late the poll. Armed before the engine is.
void LiveStation::armAxles()
{
    if (m_passageAxles)
        m_passageAxles->arm();
}

// Takes the scale's newest reading with the time it was read at. The time is
// read first: the weight polled after it is at least as new.
void LiveStation::pollScale()
{
    const double read = m_scale->readingTime();
    if (m_scale->poll() && read >= 0.0)
        m_scaleReading = { m_scale->currentWeight(), read };
}

// The weight of the vehicle of this passage: only a reading the live scale
// made since the vehicle entered, never what it read of an earlier one. The
// scale is judged as it was when the vehicle left: a line lost before then
// gives no weight, one lost while the passage is still being computed does
// not take back a reading already made of this vehicle.
std::optional<int> LiveStation::freshWeight(const PassageSpan &vehicle)
{
    pollScale();
    const double lostAt = m_scaleLostAt.load();
    if (lostAt >= 0.0 && (!vehicle.ended() || lostAt <= vehicle.left)) {
        liveSay(QStringLiteral("gantrix-cli live: 称重仪连接中断"));
        return std::nullopt;
    }
    if (m_scaleReading.time < 0.0 || (vehicle.began() && m_scaleReading.time < vehicle.entered)) {
        liveSay(QStringLiteral("gantrix-cli live: 称重仪未读到本车的质量"));
        return std::nullopt;
    }
    return m_scaleReading.weight;
}

// Adds the weight and the axle distances to a passage's line (and to the
// shown result); the axle events go into the passage's front record as the
// window writes them.
QByteArray LiveStation::auxiliary(QByteArray line, const QString &prefix, int kingpin,
    const PassageSpan &vehicle, LiveResult &shown)
{
    QByteArray extra;
    if (m_scale) {
        // Without a reading of this vehicle the line says null and nothing is shown.
        const std::optional<int> weight = freshWeight(vehicle);
        extra += ",\"weight\":" + (weight ? QByteArray::number(*weight) : QByteArray("null"));
        if (weight)
            shown.curbWeight = QString::number(*weight);
    }
    if (m_passageAxles) {
        // The passage has ended: what arrived during it has been read.
        const std::vector<AxleEvent> events = m_passageAxles->poll();
        m_axles->stopPolling();
        if (!prefix.isEmpty() && line.startsWith("{\"result\":\"ok\""))
            AxleBlock::append(prefix + "F.rec", events);
        AxleEvaluation::Input in;
        in.category = m_options.category;
        in.startAxle = m_options.startAxle;
        in.pinPosition = liveUserFlag("V1.0/AxisMeasurePinPos");
        in.kingpin = kingpin;
        in.offsetWheelPin = liveUserNumber("V1.0/OffsetWheelPin");
        in.axisDistance = StationSettings::value("Calibration/AxisDistance", "0").toInt();
        const AxleEvaluation::Result r = AxleEvaluation::evaluate(events, in);
        QByteArrayList values;
        for (size_t i = 0; i < r.distances.size(); ++i) {
            const auto &d = r.distances[i];
            values << (d ? QByteArray::number(*d) : QByteArray("null"));
            if (d)
                shown.axleDistances[i] = QString::number(*d);
        }
        extra += ",\"axleevents\":" + QByteArray::number(qsizetype(events.size()))
            + ",\"axledistances\":[" + values.join(',') + "]";
    }
    if (!extra.isEmpty() && line.endsWith('}'))
        line.insert(line.size() - 1, extra);
    return line;
}

void LiveStation::notMeasured(int reason, const QDateTime &seen)
{
    liveSay(QStringLiteral("gantrix-cli live: 车辆未测量（%1）")
                .arg(QString::fromUtf8(PassageResult::reasonText(reason))));
    livePrintLine(notMeasuredJson(reason, seen));
}

void LiveStation::report(
    const LivePassage &r, const QByteArray &line, const QString &prefix, const LiveResult &shown)
{
    if (r.result == PassageResult::Ok) {
        // The measured fields as the window fills them.
        m_shown = shown;
        m_resultPrefix = prefix;
        const int bodyType = m_engine.BodyType();
        m_shown.length = QString::number(ResultDisplay::lengthToShow(
            ResultDisplay::measureTypeSetting(), ResultDisplay::measureMethodSetting(), bodyType,
            r.curtainSpan, r.travelRemainder, r.length));
        m_shown.width = QString::number(r.width);
        m_shown.height = QString::number(r.height);
        if (ResultDisplay::showsFenderAndCargo(bodyType)) {
            m_shown.leftFender = ResultDisplay::measuredText(r.leftfender);
            m_shown.rightFender = ResultDisplay::measuredText(r.rightfender);
            m_shown.cargoWidth = ResultDisplay::measuredText(r.cargoboxwidth);
            m_shown.cargoLength = ResultDisplay::measuredText(r.cargoboxlength);
        }
        // Without a job there is no reference to judge against: the plain header.
        m_outputs.sign().result(QStringLiteral("  测量结果:  "),
            ResultDisplay::dimensionText(m_shown.length, m_shown.width, m_shown.height));
        // The lane host takes the result datagram when it saves the result.
        if (m_options.remote)
            m_unsavedResult = true;
        else
            m_outputs.resultDatagram(m_shown);
    } else {
        // A failed passage shows no result; what was shown stays.
        if (r.result == PassageResult::OverSpeed)
            m_outputs.sign().overSpeed();
        else if (r.result == PassageResult::NoVehicle)
            m_outputs.sign().noVehicle();
        else if (r.result == PassageResult::DeviceLost && m_options.remote)
            m_statusCode = RemoteControlProtocol::DeviceFault;
    }
    livePrintLine(line);
    if (++m_measured >= m_options.passages && m_options.passages > 0) {
        QCoreApplication::exit(LiveExit::Ok);
        return;
    }
    if (!m_options.remote)
        arm();
}

// ---------------------------------------------------------------- remote control

// Every supervised device counts for the lane host: the engine's (device 0
// here; its supervisor knows which) and the station's own.
void LiveStation::stationDeviceLost(int device)
{
    m_lostDevices |= device;
    if (m_options.remote)
        m_statusCode = RemoteControlProtocol::DeviceFault;
}

void LiveStation::stationDeviceRestored(int device)
{
    m_lostDevices &= ~device;
    if (m_options.remote && m_lostDevices == 0 && !m_engine.Supervisor().anyLost()
        && m_statusCode == RemoteControlProtocol::DeviceFault)
        m_statusCode = RemoteControlProtocol::DeviceBack;
}

void LiveStation::stopSystem()
{
    liveSay(QStringLiteral("gantrix-cli live: 系统关闭中..."));
    m_engine.ShutdownSystem();
    if (m_engine.Status() == 1) {
        m_systemStarted = false;
        m_outputs.sign().idle();
        liveSay(QStringLiteral("gantrix-cli live: 系统已关闭！"));
    } else {
        liveSay(QStringLiteral("gantrix-cli live: 系统关闭时遇到问题！"));
    }
}

void LiveStation::systemInit()
{
    if (m_systemStarted) {
        discardResult();
        stopSystem();
        return;
    }
    liveSay(QStringLiteral("gantrix-cli live: 系统启动中..."));
    m_engine.ShutdownSystem();
    // The engine starts again without a background.
    m_backgroundReady = m_leftBackgroundOk = m_rightBackgroundOk = false;
    m_systemStarted = m_engine.InitSystem();
    if (m_engine.Status() == 3)
        liveSay(QStringLiteral("gantrix-cli live: 系统启动成功！"));
    else
        liveSay("gantrix-cli live: 系统启动遇到问题，请再次尝试启动！ (" + missingDevices(m_engine)
            + ")");
}

void LiveStation::systemShutdown()
{
    stopSystem();
}

// The background as --background says: learned from the empty lane (the
// window's way), built from the lane geometry, or read from its files.
void LiveStation::buildBackground()
{
    if (m_engine.Status() != 3) {
        liveSay(QStringLiteral("gantrix-cli live: no background taken: the system is not started "
                               "(engine status %1)")
                    .arg(m_engine.Status()));
        return;
    }
    m_backgroundReady = m_leftBackgroundOk = m_rightBackgroundOk = false;
    liveSay(QStringLiteral("gantrix-cli live: 系统正在创建测量环境背景，请稍候..."));
    if (!takeBackground())
        return;
    if (m_options.background == "load") {
        m_backgroundReady = true;
        liveSay(QStringLiteral("gantrix-cli live: 读取测量环境背景成功..."));
    }
}

void LiveStation::backgroundLearned(bool left)
{
    (left ? m_leftBackgroundOk : m_rightBackgroundOk) = true;
    if (!m_leftBackgroundOk || !m_rightBackgroundOk || m_backgroundReady || !m_options.remote)
        return;
    m_backgroundReady = true;
    liveSay(QStringLiteral("gantrix-cli live: 创建测量环境背景成功..."));
}

void LiveStation::discardResult()
{
    if (!m_unsavedResult)
        return;
    liveSay("gantrix-cli live: the unsaved result of " + m_resultPrefix + " is discarded");
    m_unsavedResult = false;
    m_shown = {};
}

void LiveStation::drawSerialNumber()
{
    const QDate today = QDate::currentDate();
    // A new day restarts the counter even when the station ran over midnight.
    const int number = DailySerialCounter::restore(today);
    m_serialNumber = m_lineCode + today.toString(QStringLiteral("yyyyMMdd"))
        + QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
    DailySerialCounter::advance();
}

void LiveStation::newMeasurement()
{
    m_unsavedResult = false;
    if (m_passageAxles)
        m_passageAxles->disarm();
    if (!(m_systemStarted && m_backgroundReady)) {
        m_statusCode = RemoteControlProtocol::NotReady;
        liveSay(QStringLiteral("gantrix-cli live: 设备未启动，或者环境背景未创建？"));
        return;
    }
    const int status = m_engine.Status();
    if (status == 9) {
        // The passage being measured goes on; the host learns it is still running.
        m_statusCode = RemoteControlProtocol::StillMeasuring;
    } else if ((status == 8 || status == 6) && m_engine.StopMeasure()) {
        liveSay(QStringLiteral("gantrix-cli live: 进入待检状态"));
        m_outputs.sign().stopBeforeLine(QString());
    }
    m_shown = {};
    m_resultPrefix.clear();
    drawSerialNumber();
    if (liveUserFlag("V1.0/CheckAxisDisatnce") && liveUserFlag("V1.0/AxisMeasurePinPos")) {
        m_engine.ResetLightCurtain();
        QThread::msleep(100);
    }
    m_engine.ClearPresence();
}

void LiveStation::startMeasure(const QString &category, const QString &startAxle)
{
    if (category.trimmed().isEmpty()) {
        m_statusCode = RemoteControlProtocol::NoCategory;
        liveSay(QStringLiteral("gantrix-cli live: 开始测量前，请选择正确的车型！"));
        return;
    }
    // The next passage replaces a result that was not saved.
    discardResult();
    if (m_serialNumber.trimmed().isEmpty())
        drawSerialNumber();
    m_options.category = category;
    m_options.startAxle = startAxle;
    m_engine.SetBodyType(VehicleCategories::bodyTypeForCategory(category));
    armAxles();
    if (m_engine.StartMeasure()) {
        liveSay("gantrix-cli live: measuring " + category + " (body type "
            + QString::number(m_engine.BodyType()) + "), 系统测量中，请耐心等待...");
        m_outputs.sign().controlSpeed(QString());
        return;
    }
    m_statusCode = RemoteControlProtocol::MeasureRefused;
    liveSay(QStringLiteral("gantrix-cli live: 设备没有准备就绪，无法开始测量。"));
}

// Without a window there is no job to store with the result: the station
// keeps the passage's records and its JSON line, and says which result the
// lane host took (one line, "saved"); the host gets the result datagram.
void LiveStation::save()
{
    if (m_shown.length.isEmpty()) {
        m_statusCode = RemoteControlProtocol::SaveRefused;
        liveSay(QStringLiteral("gantrix-cli live: no measured result to save"));
        return;
    }
    livePrintLine("{\"saved\":" + JsonText::quoted(m_serialNumber)
        + ",\"recordprefix\":" + JsonText::quoted(m_resultPrefix) + ",\"time\":"
        + JsonText::quoted(QDateTime::currentDateTime().toString(Qt::ISODate)) + "}");
    m_unsavedResult = false;
    m_statusCode = RemoteControlProtocol::ResultSaved;
    m_outputs.resultDatagram(m_shown);
}

void LiveStation::leave()
{
    liveSay(QStringLiteral("gantrix-cli live: the lane host ends the station"));
    QCoreApplication::exit(LiveExit::Ok);
}
