/*
 * Checks whether a station installation can run. It looks at the station file's required keys, the
 * user settings, whether the scanners and serial devices can be reached, whether the folders are
 * writable, the local database, and what the window program needs on the desktop. Each check
 * prints an OK or FAIL line on stdout through one shared `Findings` object, which remembers
 * whether anything failed. A failing check does not stop the later ones, so one run lists every
 * problem. `run` enters the working folder first, because the station file, folders and database
 * are found relative to it. It returns 2 when any check failed, 1 on bad usage and 0 otherwise.
 */
#include "DoctorCommand.h"

#include "acquisition/serial/cnComm.h"
#include "foundation/PrivateProfile.h"
#include "foundation/StationPaths.h"
#include "foundation/StationSettings.h"
#include "foundation/UserDefaults.h"
#include "foundation/UserSettings.h"
#include "records/LocalDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLibraryInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QUdpSocket>

#include <cstdio>

namespace {

constexpr int DoctorPassed = 0;
constexpr int DoctorUsage = 1;
constexpr int DoctorFailed = 2;

int doctorUsage(const QString &message)
{
    std::fprintf(stderr,
        "gantrix-cli doctor: %s (usage: gantrix-cli doctor [--workdir DIR] "
        "[--connect-timeout MS])\n",
        message.toLocal8Bit().constData());
    return DoctorUsage;
}

// Collects the check lines and whether any failed.
class Findings
{
public:
    // Collects the results: `fail` also records that something failed, and that flag is never
    // reset, so one failure decides the exit status.
    void ok(const QString &what) { say("OK  ", what); }
    void fail(const QString &what, const QString &todo)
    {
        m_failed = true;
        say("FAIL", what + QStringLiteral(" - ") + todo);
    }
    bool failed() const { return m_failed; }

private:
    static void say(const char *verdict, const QString &text)
    {
        // Flushed after every line so results appear while slow network checks are still waiting.
        std::fprintf(stdout, "%s %s\n", verdict, text.toUtf8().constData());
        std::fflush(stdout);
    }
    bool m_failed = false;
};

// Passed as the default to `readString`: getting it back means the key is absent, which separates
// a missing key from one set to an empty value.
const QString MissingKey = QStringLiteral("\x01missing");

bool hasKey(const QString &section, const QString &key)
{
    return PrivateProfile::readString(section, key, MissingKey) != MissingKey;
}

void checkStationFile(Findings &f)
{
    // Resolved against the current folder, which is the `--workdir` folder by now, so the message
    // shows which file was looked for.
    const QString path = QFileInfo(PrivateProfile::defaultPath()).absoluteFilePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        f.fail("station file " + path + ": " + file.errorString(),
            "start in the station's working folder (--workdir) and install the station file there");
        return;
    }
    QStringList missing;
    static const char *const required[][2] = {
        { "TCP", "IPLeft" },
        { "TCP", "IPRight" },
        { "TCP", "Port" },
        { "Connection", "Protocol" },
        { "Calibration", "HeightLeft" },
        { "Calibration", "HeightRight" },
    };
    for (const auto &key : required) {
        if (!hasKey(key[0], key[1]))
            missing << QStringLiteral("%1/%2").arg(key[0], key[1]);
    }
    // The front scanner type decides the extra keys. Types 0 and 2 need `IPFront` and `FrontPort`,
    // type 3 needs only `FrontPort`, and other types need neither. For example, type 3 without
    // `FrontPort` fails listing only "TCP/FrontPort".
    const int front = PrivateProfile::readInt("LidarType", "Front", 0);
    if ((front == 0 || front == 2) && !hasKey("TCP", "IPFront"))
        missing << "TCP/IPFront";
    if ((front == 0 || front == 2 || front == 3) && !hasKey("TCP", "FrontPort"))
        missing << "TCP/FrontPort";
    // All missing keys are reported in one line, and the protocol check is skipped until they are
    // present.
    if (!missing.isEmpty()) {
        f.fail("station file " + path + ": no " + missing.join(", "),
            "enter the lane's values (the built-in defaults are another lane's addresses)");
        return;
    }
    const QString protocol = PrivateProfile::readString("Connection", "Protocol", "BINARY");
    // Only the two ASCII protocols pass; any other value, including the default, fails.
    if (protocol != "ASCII_POLAR" && protocol != "ASCII_CARTESIAN") {
        f.fail("station file " + path + ": Connection/Protocol is " + protocol,
            "binary telegrams are not read; set Connection/Protocol to ASCII_POLAR");
        return;
    }
    f.ok("station file " + path);
}

void checkUserSettings(Findings &f)
{
    const QString path = UserSettings::filePath();
    // A missing file is not a fault: the settings code supplies defaults.
    if (!QFileInfo::exists(path)) {
        f.ok("user settings " + path + ": not written yet, the defaults apply");
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        f.fail("user settings " + path + ": " + file.errorString(),
            "give the station's account the file");
        return;
    }
    QSettings settings(path, QSettings::IniFormat);
    // `QSettings` reports a format error here when the file cannot be parsed as INI.
    if (settings.status() != QSettings::NoError) {
        f.fail("user settings " + path + ": the file is not a settings file",
            "repair it or remove it to start from the defaults");
        return;
    }
    // Camera addresses the installer entered (not the defaults) need the
    // snapshot address, or the station starts without cameras.
    const bool cameras = !UserSettings::value("V1.0/FrontCameraIP").toString().isEmpty()
        || !UserSettings::value("V1.0/RearCameraIP").toString().isEmpty();
    if (cameras && UserSettings::optionText("V1.0/CameraSnapshotUrl").isEmpty()) {
        f.fail("user settings " + path + ": camera addresses without a snapshot address",
            "enter 快照地址 (V1.0/CameraSnapshotUrl) on the settings page");
        return;
    }
    f.ok("user settings " + path);
}

void checkTcp(Findings &f, const QString &device, const QString &host, int port, int timeoutMs,
    const QString &keys)
{
    const QString what = QStringLiteral("%1 %2:%3").arg(device, host).arg(port);
    QTcpSocket socket;
    socket.connectToHost(host, quint16(port));
    // Blocks for at most the timeout. A connection only proves that something accepts on that
    // address and port; it is dropped at once.
    if (socket.waitForConnected(timeoutMs)) {
        f.ok(what + " answers");
        socket.abort();
        return;
    }
    // A timeout gets its own wording with the wait in ms; other failures, such as a refused
    // connection, use the socket's text.
    const QString why = socket.error() == QAbstractSocket::SocketTimeoutError
        ? QStringLiteral("no answer within %1 ms").arg(timeoutMs)
        : socket.errorString();
    f.fail(what + ": " + why,
        "check " + keys + " in the station file, the device's power and its network cable");
    socket.abort();
}

void checkSerial(Findings &f, const QString &device, int port, const QString &key)
{
    const QString path = StationPaths::serialDevice(port);
    const QString what = QStringLiteral("%1 COM%2 (%3)").arg(device).arg(port).arg(path);
    // The port is only opened and closed again, so nothing is sent to the device.
    cnComm line(false, 0);
    if (line.open(port)) {
        line.close();
        f.ok(what + " opens");
        return;
    }
    f.fail(what + ": cannot be opened",
        "check " + key
            + " and the [Linux] serial mapping, the cable, and that the station's "
              "account is in the group dialout");
}

void checkScanners(Findings &f, int timeoutMs)
{
    // "SERIAL" selects serial side scanners, and any other type is checked over TCP. `mid(3)`
    // drops the first three characters, so "COM4" gives port 4.
    if (PrivateProfile::readString("Connection", "Type", "TCP") == "SERIAL") {
        checkSerial(f, "left scanner",
            PrivateProfile::readString("Serial", "ComPortLeft", "COM1").mid(3).toInt(),
            "Serial/ComPortLeft");
        checkSerial(f, "right scanner",
            PrivateProfile::readString("Serial", "ComPortRight", "COM1").mid(3).toInt(),
            "Serial/ComPortRight");
    } else {
        // Both side scanners share one TCP port and differ only in address.
        const int port = PrivateProfile::readInt("TCP", "Port", 9008);
        checkTcp(f, "left scanner", PrivateProfile::readString("TCP", "IPLeft", "192.168.60.3"),
            port, timeoutMs, "TCP/IPLeft and TCP/Port");
        checkTcp(f, "right scanner", PrivateProfile::readString("TCP", "IPRight", "192.168.60.4"),
            port, timeoutMs, "TCP/IPRight and TCP/Port");
    }
    // The front type selects the check: 0 and 2 connect over TCP, 3 tries to bind a UDP socket
    // locally, and every other value opens the distance sensor's serial port.
    const int front = PrivateProfile::readInt("LidarType", "Front", 0);
    const int frontPort = PrivateProfile::readInt("TCP", "FrontPort", 2111);
    if (front == 0 || front == 2) {
        checkTcp(f, front == 0 ? "front scanner" : "front scanner (SICK LMS)",
            PrivateProfile::readString("TCP", "IPFront", "192.168.60.5"), frontPort, timeoutMs,
            "TCP/IPFront and TCP/FrontPort");
    } else if (front == 3) {
        // The RSL 430 sends its datagrams to the station: the station must be
        // able to listen on its own address and the front port.
        const QString local = UserSettings::value("V1.0/LocalIP", "127.0.0.1").toString();
        QUdpSocket socket;
        const QString what = QStringLiteral("front scanner (RSL 430) datagrams to %1:%2")
                                 .arg(local)
                                 .arg(frontPort);
        // Binding fails when the address is not one of this machine's or the port is already
        // taken. The socket closes when it leaves scope.
        if (socket.bind(QHostAddress(local), quint16(frontPort)))
            f.ok(what + ": the station can listen");
        else
            f.fail(what + ": " + socket.errorString(),
                "set V1.0/LocalIP to this PC's lane address and free TCP/FrontPort");
    } else {
        checkSerial(f, "ODS distance sensor",
            PrivateProfile::readString("ODS", "ComPort", "2").toInt(), "ODS/ComPort");
    }
}

void checkSerialDevices(Findings &f)
{
    // Each optional device is checked only when its setting or type enables it.
    if (UserSettings::optionFlag("V1.0/AxisMeasurePinPos"))
        checkSerial(f, "light curtain", PrivateProfile::readString("CML", "ComPort", "7").toInt(),
            "CML/ComPort");
    if (PrivateProfile::readInt("LED", "LEDType", 1) == 2)
        checkSerial(f, "LED sign", PrivateProfile::readInt("LED", "LEDPort", 1), "LED/LEDPort");
    if (UserSettings::optionFlag("V1.0/MeasureWeight"))
        checkSerial(f, "scale", UserSettings::optionText("V1.0/WeightComPort").toInt(),
            "V1.0/WeightComPort");
    if (UserSettings::optionFlag("V1.0/CheckAxisDisatnce"))
        checkSerial(f, "axle-distance sensor",
            UserSettings::optionText("V1.0/AxisDistancePort").toInt(), "V1.0/AxisDistancePort");
}

// A folder is writable when a file can be made in it, or, where it does not
// exist yet, in the nearest folder above it that does (the station creates it).
void checkFolder(Findings &f, const QString &name, const QString &folder)
{
    // Climbs to the parent until an existing folder is found. The root is its own parent, so the
    // loop always ends; for example, a missing "Datas" ends at the working folder.
    QString existing = QFileInfo(folder).absoluteFilePath();
    while (!QFileInfo(existing).isDir() && QFileInfo(existing).dir().absolutePath() != existing)
        existing = QFileInfo(existing).dir().absolutePath();
    // The probe file gets a unique name from the XXXXXX pattern and is removed when `probe` is
    // destroyed.
    QTemporaryFile probe(QDir(existing).filePath(QStringLiteral(".doctor-XXXXXX")));
    const QString what = name + " " + QFileInfo(folder).absoluteFilePath();
    if (probe.open())
        f.ok(what
            + (QFileInfo(folder).isDir() ? QString() : QStringLiteral(" (created when needed)")));
    else
        f.fail(what + ": not writable", "give the station's account the folder");
}

void checkFolders(Findings &f)
{
    // Relative folder names resolve against the working folder, which is why `run` enters it
    // before any check.
    checkFolder(f, "working folder", QDir::currentPath());
    checkFolder(f, "record folder", "Datas");
    checkFolder(f, "picture folder", StationPaths::imageTempDir());
    checkFolder(f, "stored pictures", StationPaths::dataImagesDir());
    checkFolder(f, "log folder", StationPaths::logDir());
    checkFolder(f, "report folder", UserSettings::optionText("V1.0/ReportFolder"));
    checkFolder(f, "database folder", QFileInfo(LocalDatabase::DefaultPath).path());
}

void checkDatabase(Findings &f)
{
    // A missing database is reported as OK rather than as a failure.
    const QString path = QFileInfo(LocalDatabase::DefaultPath).absoluteFilePath();
    if (!QFileInfo::exists(path)) {
        f.ok("database " + path
            + ": not created yet, the station program creates it at its "
              "first start");
        return;
    }
    bool opened = false;
    QString error;
    {
        // A named connection keeps clear of any default connection. It is opened read-only so the
        // check never changes the file. The inner block ends `db` and the query before
        // `removeDatabase`, which needs no live handles on the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "doctor");
        db.setDatabaseName(path);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (db.open()) {
            QSqlQuery q(db);
            // Counting rows proves that the file opens as SQLite and has a `MEASURE` table.
            opened = q.exec("SELECT count(*) FROM MEASURE") && q.next();
            if (!opened)
                error = q.lastError().text();
        } else {
            error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("doctor");
    if (opened)
        f.ok("database " + path);
    else
        f.fail("database " + path + ": " + error,
            "restore the database from a backup, or move it away to start a new one");
}

void checkWindowNeeds(Findings &f)
{
    QProcess fc;
    // Lists font families that cover Chinese. Empty output, a crash, or no finish within 10 s
    // count as no font.
    fc.start("fc-list", { ":lang=zh", "family" });
    const bool ran = fc.waitForFinished(10000) && fc.exitStatus() == QProcess::NormalExit;
    if (ran && !fc.readAllStandardOutput().trimmed().isEmpty())
        f.ok("Chinese font");
    else
        f.fail("Chinese font: none found", "install fonts-wqy-microhei");
    // Version 1 asks for the ".so.1" libraries. Because `&&` stops after a failed GL load, the
    // error shown is GL's own, and GLU's only when GL loaded.
    QLibrary gl("GL", 1);
    QLibrary glu("GLU", 1);
    if (gl.load() && glu.load())
        f.ok("OpenGL libraries");
    else
        f.fail("OpenGL libraries: " + (gl.isLoaded() ? glu.errorString() : gl.errorString()),
            "install libgl1 and libglu1-mesa");
    // The xcb platform plugin is looked for under Qt's plugin path.
    const QString xcb
        = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqxcb.so");
    if (QFileInfo::exists(xcb))
        f.ok("window platform " + xcb);
    else
        f.fail("window platform: no " + xcb, "install qt6-qpa-plugins");
}

} // namespace

int DoctorCommand::run(const QStringList &arguments)
{
    QString workdir;
    int timeoutMs = 1500;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // An option given without its value falls through to "unknown argument".
        if (a == "--workdir" && i + 1 < arguments.size()) {
            workdir = arguments[++i];
        } else if (a == "--connect-timeout" && i + 1 < arguments.size()) {
            bool ok = false;
            timeoutMs = arguments[++i].toInt(&ok);
            // Rejects non-numbers and values outside 1 to 60000 ms; the default wait is 1500 ms.
            if (!ok || timeoutMs < 1 || timeoutMs > 60000)
                return doctorUsage("--connect-timeout needs 1 to 60000 ms");
        } else {
            return doctorUsage("unknown argument " + a);
        }
    }
    if (!workdir.isEmpty() && !QDir::setCurrent(workdir))
        return doctorUsage("cannot enter " + workdir);

    // Every check runs, whatever came before, and all of them report into the same `Findings`.
    Findings f;
    checkStationFile(f);
    checkUserSettings(f);
    checkScanners(f, timeoutMs);
    checkSerialDevices(f);
    checkFolders(f);
    checkDatabase(f);
    checkWindowNeeds(f);
    std::fprintf(stdout, "%s\n",
        f.failed() ? "doctor: something needs doing (FAIL above)" : "doctor: every check passed");
    return f.failed() ? DoctorFailed : DoctorPassed;
}
