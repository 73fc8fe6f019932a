// gantrix-serial-sim: the light curtain and the ODS sensor of a recorded
// passage on pseudo-terminals, for a station running on this machine.
//
//   gantrix-serial-sim --front F.rec [--pin Pin.rec] [--workdir DIR]
//                      [--curtain-port N] [--ods-port N] [--seconds S] [--repeat]
//
// Each device's line is written into the station file of the working folder
// (Linux/COM<N>) and printed as "light-curtain PATH" / "ods PATH". The front
// record's distances drive the ODS readings and pick the curtain's patterns.

#include "LightCurtainSimulator.h"
#include "OdsSimulator.h"

#include "foundation/PrivateProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

// Set by the signal handler and polled by the main loop. It is atomic because the handler may run
// at any point in that loop.
std::atomic<bool> interrupted { false };

void onSignal(int)
{
    interrupted.store(true);
}

} // namespace

// Parses the options and takes any unset ports from the station file, with 7 and 2 as defaults. It
// then loads the records, writes the lines into the station file, starts the device threads, and
// feeds the ODS distance to the curtain every 5 ms until a signal or the time limit.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString front, pin, workdir = QDir::currentPath();
    int curtainPort = -1, odsPort = -1;
    double seconds = 0.0;
    bool repeat = false;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // An option that needs a value but comes last falls through to the usage message.
        const bool hasValue = i + 1 < args.size();
        if (a == "--front" && hasValue)
            front = args[++i];
        else if (a == "--pin" && hasValue)
            pin = args[++i];
        else if (a == "--workdir" && hasValue)
            workdir = args[++i];
        else if (a == "--curtain-port" && hasValue)
            curtainPort = args[++i].toInt();
        else if (a == "--ods-port" && hasValue)
            odsPort = args[++i].toInt();
        else if (a == "--seconds" && hasValue)
            seconds = args[++i].toDouble();
        else if (a == "--repeat")
            repeat = true;
        else {
            err << "usage: gantrix-serial-sim --front F.rec [--pin Pin.rec] [--workdir DIR]"
                   " [--curtain-port N] [--ods-port N] [--seconds S] [--repeat]\n";
            return 1;
        }
    }
    if (front.isEmpty()) {
        err << "a front record is needed (--front)\n";
        return 1;
    }
    const QString stationFile = QDir(workdir).filePath("VUD4odorOreruv.ini");
    if (curtainPort < 0)
        curtainPort = PrivateProfile::readString("CML", "ComPort", "7", stationFile).toInt();
    if (odsPort < 0)
        odsPort = PrivateProfile::readString("ODS", "ComPort", "2", stationFile).toInt();

    OdsSimulator ods;
    if (!ods.loadFrontRecord(front)) {
        err << "cannot read the front record " << front << "\n";
        return 2;
    }
    LightCurtainSimulator curtain;
    const bool withCurtain = !pin.isEmpty();
    if (withCurtain && !curtain.loadPinRecord(pin)) {
        err << "cannot read the light-curtain record " << pin << "\n";
        return 2;
    }
    // The ODS line is always mapped. The curtain line is mapped only when a pin record was given.
    if (!ods.line().mapToPort(odsPort, stationFile)
        || (withCurtain && !curtain.line().mapToPort(curtainPort, stationFile))) {
        err << "cannot write the serial mapping into " << stationFile << "\n";
        return 2;
    }
    if (withCurtain)
        out << "light-curtain " << curtain.line().path() << Qt::endl;
    out << "ods " << ods.line().path() << Qt::endl;

    // The handlers are installed before the threads start, so an interrupt ends the loop and the
    // threads are then stopped and joined.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    ods.start();
    if (withCurtain) {
        curtain.setPassageActive(true);
        curtain.start();
    }
    const auto begin = std::chrono::steady_clock::now();
    // The track is known to be non-empty here, because loadFrontRecord failed otherwise.
    const double length = ods.track().back().time - ods.track().front().time;
    ods.play();
    auto passageStart = std::chrono::steady_clock::now();
    while (!interrupted.load()) {
        const auto now = std::chrono::steady_clock::now();
        // --seconds limits the whole run, including repeats. Zero runs until a signal.
        if (seconds > 0.0 && std::chrono::duration<double>(now - begin).count() >= seconds)
            break;
        const double t = std::chrono::duration<double>(now - passageStart).count();
        // With --repeat, the track replays once the passage plus two seconds of held end distance
        // have gone by. Without it, the ODS keeps the last distance.
        if (t > length + 2.0 && repeat) {
            ods.play();
            passageStart = now;
        }
        curtain.setFrontDistance(ods.distance());
        // Outside the passage's length the curtain sends every beam free.
        curtain.setPassageActive(t <= length);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Stopping the curtain is harmless without a pin record, since its thread never started.
    curtain.stop();
    ods.stop();
    if (withCurtain)
        err << "light-curtain start-up " << (curtain.startupVerified() ? "verified" : "not seen")
            << ", stop bytes " << curtain.stopBytes() << "\n";
    return 0;
}
