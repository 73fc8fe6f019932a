// CPU share of the station window on a simulated lane, the way a lane PC
// without a GPU runs it: the real gantrix program under the X server of the
// caller (run it with xvfb-run, OpenGL on Mesa llvmpipe), driven like the
// line's host drives it, by remote-control UDP datagrams, against
// `gantrix-cli sim` playing the sample passage. A small operator module loaded
// into the program (support/RemoteHostLogin.cpp) logs in for remote control;
// everything after that goes through the UDP protocol.
//
// Three phases are measured as the CPU seconds (utime + stime of
// /proc/<pid>/stat, every thread of the process, llvmpipe's included) the
// station process spends per wall second:
//   empty    system started, background built, lane empty (not armed);
//   passage  armed, from the vehicle's entry until the result is reported;
//   result   the result shown, lane empty again.
// The argument picks the lane: 0 the three scanners only; 1 the whole lane of
// run.sh (scale, axle sensor, two snapshot cameras, serial LED sign).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/StationWindowCpuBench

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include <unistd.h>

namespace {

const QString cli = QStringLiteral(GANTRIX_BINARY_DIR "/tools/gantrix-cli");
// GANTRIX_BENCH_STATION names another station program to measure (an older build).
const QString station = qEnvironmentVariable(
    "GANTRIX_BENCH_STATION", QStringLiteral(GANTRIX_BINARY_DIR "/src/gantrix"));
const QString operatorModule = QStringLiteral(GANTRIX_BENCH_OPERATOR_MODULE);
const QString record = QStringLiteral(GANTRIX_SOURCE_DIR "/samples/Datas/3/R20261213_101530$0.rec");

constexpr int frameRate = 25;
// Empty-lane frames before (and between) the passages: room for start-up,
// background and the empty-lane phase.
constexpr int emptySeconds = 40;
constexpr double phaseSeconds = 20.0;

double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

quint16 freePort(const QHostAddress &also = {})
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer a, b;
        if (!a.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0))
            continue;
        if (!also.isNull() && !b.listen(also, a.serverPort()))
            continue;
        QUdpSocket udp;
        if (!udp.bind(QHostAddress(QStringLiteral("127.0.0.1")), a.serverPort()))
            continue;
        return a.serverPort();
    }
    return 0;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The last status datagram of the window.
struct Status {
    bool seen = false;
    int engine = 0;
    int code = 0;
    QByteArray serial;
    int length = 0;
};

class RemoteHost
{
public:
    bool listen() { return socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0); }
    quint16 port() const { return socket.localPort(); }

    void send(const QByteArray &command, quint16 stationPort)
    {
        socket.writeDatagram(command, QHostAddress(QStringLiteral("127.0.0.1")), stationPort);
    }

    // Reads the datagrams that arrived.
    void poll()
    {
        socket.waitForReadyRead(50);
        while (socket.hasPendingDatagrams()) {
            const QByteArray d = socket.receiveDatagram().data();
            if (d.size() < 82)
                continue;
            last.seen = true;
            last.engine = quint8(d[0]);
            last.code = quint8(d[1]);
            last.serial = d.mid(2, 20);
            last.serial.truncate(int(qstrnlen(last.serial.constData(), 20)));
            std::memcpy(&last.length, d.constData() + 22, 4);
        }
    }

    // Polls until the condition holds or the time is up.
    bool waitFor(const std::function<bool(const Status &)> &condition, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            poll();
            if (last.seen && condition(last))
                return true;
        }
        return false;
    }

    // Keeps reading the status for the given time.
    void idle(double seconds)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < qint64(seconds * 1000))
            poll();
    }

    Status last;

private:
    QUdpSocket socket;
};

struct Share {
    double cpu = 0;
    double wall = 0;
    double percent() const { return wall > 0 ? 100.0 * cpu / wall : 0; }
};

// CPU seconds per wall second of the process over the given time.
Share measure(qint64 pid, RemoteHost &host, double seconds)
{
    QElapsedTimer wall;
    const double before = cpuSeconds(pid);
    wall.start();
    host.idle(seconds);
    Share share;
    share.cpu = cpuSeconds(pid) - before;
    share.wall = double(wall.nsecsElapsed()) / 1e9;
    return share;
}

void BM_StationWindowCpuShare(benchmark::State &state)
{
    const bool wholeLane = state.range(0) != 0;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs an X display: run it under xvfb-run");
        return;
    }
    for (auto _ : state) {
        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("bin"));
        const QString config = root.filePath(QStringLiteral("config"));
        QDir().mkpath(bin);
        QDir().mkpath(root.filePath(QStringLiteral("database")));
        QDir().mkpath(config + QStringLiteral("/Corvanta"));

        RemoteHost host;
        const quint16 sides = freePort(QHostAddress(QStringLiteral("127.0.0.2")));
        const quint16 front = freePort();
        const quint16 command = freePort();
        const quint16 camera1 = freePort();
        const quint16 camera2 = freePort();
        if (!host.listen() || !sides || !front || !command || !camera1 || !camera2) {
            state.SkipWithError("no free ports");
            return;
        }

        QByteArray ini
            = "[TCP]\nIPLeft=127.0.0.1\nIPRight=127.0.0.2\nPort=" + QByteArray::number(sides)
            + "\nIPFront=127.0.0.1\nFrontPort=" + QByteArray::number(front)
            + "\n[Connection]\nType=TCP\nProtocol=ASCII_POLAR\n[Calibration]\nHaveBK=1\n"
              "HeightLeft=4500\nHeightRight=4500\nOffsetLeft=-1708\nOffsetRight=1708\n"
              "LeftX=6000\nLeftY=4500\nRightX=6000\nRightY=4500\nFrontStart=280\n"
              "FrontEnd=515\nFrontX=60000\nFrontY=1900\nHeightFront=1900\nFront2Start=20000\n"
              "[LED]\nLimitVelocity=100000\n";
        if (wholeLane)
            ini += "LEDType=2\nLEDPort=9\n";
        QByteArray settings = "[V1.0]\nNetmode=0\nConnectNetmode=0\nCommandNetmode=0\n"
                              "ServerIP=127.0.0.1\nServerPort="
            + QByteArray::number(host.port())
            + "\nLocalIP=127.0.0.1\nLocalPort=" + QByteArray::number(command) + "\n";
        if (wholeLane) {
            settings += "MeasureWeight=1\nCheckWeight=1\nWeightComPort=5\nCheckAxisDisatnce=1\n"
                        "AxisDistancePort=3\nCameraSnapshotUrl=http://%1/snapshot.jpg\n"
                        "FrontCameraIP=127.0.0.1:"
                + QByteArray::number(camera1)
                + "\nRearCameraIP=127.0.0.1:" + QByteArray::number(camera2) + "\n";
        }
        if (!writeFile(bin + QStringLiteral("/VUD4odorOreruv.ini"), ini)
            || !writeFile(config + QStringLiteral("/Corvanta/Gantrix.conf"), settings)) {
            state.SkipWithError("cannot write the station folder");
            return;
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);

        QProcess sim;
        sim.setProcessEnvironment(env);
        sim.setProcessChannelMode(QProcess::MergedChannels);
        QStringList simArgs { QStringLiteral("sim"), record, QStringLiteral("--workdir"), bin,
            QStringLiteral("--empty-frames"), QString::number(emptySeconds * frameRate),
            QStringLiteral("--loop") };
        if (wholeLane)
            simArgs << QStringLiteral("--weight") << QStringLiteral("15200")
                    << QStringLiteral("--axles") << QStringLiteral("1450,8250,9560,10870")
                    << QStringLiteral("--cameras");
        sim.start(cli, simArgs);
        sim.waitForStarted();
        QByteArray simLog;
        QElapsedTimer t;
        t.start();
        while (!simLog.contains("listening") && t.elapsed() < 30000
            && sim.state() == QProcess::Running) {
            sim.waitForReadyRead(200);
            simLog += sim.readAll();
        }
        if (!simLog.contains("listening")) {
            std::fprintf(stderr, "%s\n", simLog.constData());
            state.SkipWithError("the lane simulator does not listen");
            return;
        }

        QProcess window;
        QProcessEnvironment stationEnv = env;
        stationEnv.insert(QStringLiteral("LD_PRELOAD"), operatorModule);
        stationEnv.remove(QStringLiteral("QT_QPA_PLATFORM"));
        window.setProcessEnvironment(stationEnv);
        window.setWorkingDirectory(bin);
        window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        window.setStandardOutputFile(QProcess::nullDevice());
        window.start(station, {});
        if (!window.waitForStarted()) {
            state.SkipWithError("the station program does not start");
            return;
        }
        const qint64 pid = window.processId();
        std::fprintf(stderr, "station pid %lld\n", pid);

        auto stop = [&] {
            host.send(QByteArray(1, char(11)), command);
            if (!window.waitForFinished(15000)) {
                window.kill();
                window.waitForFinished();
            }
            sim.kill();
            sim.waitForFinished();
        };
        auto fail = [&](const char *what) {
            stop();
            state.SkipWithError(what);
        };

        // Remote control is up once status datagrams arrive.
        if (!host.waitFor([](const Status &) { return true; }, 60000))
            return fail("no status datagram from the station");
        host.send(QByteArray(1, char(3)), command);
        if (!host.waitFor([](const Status &s) { return s.engine == 3; }, 60000))
            return fail("the system does not start");
        QElapsedTimer lane; // the simulator plays from about now
        lane.start();
        host.send(QByteArray(1, char(5)), command);
        if (!host.waitFor([](const Status &s) { return s.engine == 6; }, 30000))
            return fail("no background");
        host.idle(3.0);
        std::fprintf(stderr, "phase: empty lane\n");
        const Share empty = measure(pid, host, phaseSeconds);

        host.send(QByteArray(1, char(6)), command);
        if (!host.waitFor([](const Status &s) { return !s.serial.isEmpty(); }, 10000))
            return fail("no new measurement");
        host.send(QByteArray("\x07"
                             "B21\x00\x00",
                      6),
            command);
        if (!host.waitFor([](const Status &s) { return s.engine == 9; }, 10000))
            return fail("the station does not arm");
        // The vehicle enters when the simulator's empty frames are played.
        const double entry = emptySeconds;
        host.idle(qMax(0.0, entry - double(lane.elapsed()) / 1000.0));
        std::fprintf(stderr, "phase: passage\n");
        QElapsedTimer passageWall;
        passageWall.start();
        const double passageCpu = cpuSeconds(pid);
        if (!host.waitFor([](const Status &s) { return s.engine != 9 && s.length > 0; }, 90000))
            return fail("no result");
        Share passage;
        passage.cpu = cpuSeconds(pid) - passageCpu;
        passage.wall = double(passageWall.nsecsElapsed()) / 1e9;
        const int length = host.last.length;

        host.idle(2.0);
        std::fprintf(stderr, "phase: result shown\n");
        const Share result = measure(pid, host, phaseSeconds);
        stop();

        state.SetIterationTime(empty.wall + passage.wall + result.wall);
        state.counters["empty_pct"] = empty.percent();
        state.counters["passage_pct"] = passage.percent();
        state.counters["result_pct"] = result.percent();
        state.counters["passage_s"] = passage.wall;
        state.counters["length_mm"] = length;
    }
}
BENCHMARK(BM_StationWindowCpuShare)
    ->ArgName("whole_lane")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
