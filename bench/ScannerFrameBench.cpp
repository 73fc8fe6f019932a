// The side scanner's work per frame: the telegram cut out of the received
// bytes, the polar parse of 235 beams, object detection and the frame profile
// (target: well under the 40 ms frame period, 0.2 ms). And the CPU share of
// the headless station measuring a passage streamed at 25 Hz by the lane
// simulator's three scanners (separate processes, on loopback).
#include "acquisition/ROD4Scanner.h"
#include "acquisition/leuze/AsciiRemoteProtocol.h"
#include "acquisition/leuze/Connection.h"
#include "acquisition/leuze/ScanTelegram.h"
#include "foundation/BeamTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

namespace {

// A link that hands over the same telegram on every read.
class ReplayConnection : public Leuze::Connection
{
public:
    // The bytes are held for the object's lifetime; each read copies them from the start again and
    // consumes nothing, so every receiveTelegram sees the same telegram.
    explicit ReplayConnection(QByteArray bytes)
        : m_bytes(std::move(bytes))
    { }
    int open() override { return 0; }
    bool isOpen() const override { return true; }
    void close() override { }
    // Writes report every byte as sent and discard them.
    int write(const char *, int length) override { return length; }
    int read(char *buffer, int capacity) override
    {
        const int n = std::min(capacity, int(m_bytes.size()));
        std::memcpy(buffer, m_bytes.constData(), size_t(n));
        return n;
    }

private:
    QByteArray m_bytes;
};

// A left scanner 4500 mm up over a floor; a 2.5 m high box under 90 beams.
QByteArray vehicleTelegram(const std::vector<int> &background)
{
    // After the header, every beam is a five-digit, zero-padded decimal plus a space, all between
    // STX and ETX bytes.
    QByteArray text = "0000000001 001 ";
    for (size_t i = 0; i < background.size(); ++i) {
        int r = background[i];
        // Beams 40–129 become the box: its top lies 4500 - 2500 = 2000 below the scanner, so each
        // range is 2000 divided by the BeamTables sine for that beam, indexed from 265 like the
        // window.
        if (i >= 40 && i < 130)
            r = int(std::lround(2000 / BeamTables::sinOf(265 + int(i))));
        text += QByteArray::number(r).rightJustified(5, '0') + ' ';
    }
    return '\x02' + text + '\x03';
}

void BM_SideScannerFrame(benchmark::State &state)
{
    ROD4Scanner scanner(true);
    // Beams 265 to 500 make the 235 that the parse below expects.
    scanner.setBeamWindow(265, 500, 0);
    scanner.geometry().height = 4500;
    scanner.geometry().offset = -1708;
    scanner.buildSyntheticBackground(6000, 4500);
    // The telegram is built from the synthetic background itself, so only the 90 box beams differ
    // from it.
    ReplayConnection link(vehicleTelegram(scanner.geometry().background));
    Leuze::ROD4::AsciiRemoteProtocol protocol;
    protocol.setConnection(&link);
    Leuze::ROD4::ScanData scan;
    size_t points = 0;
    for (auto _ : state) {
        // receiveTelegram hands over a buffer that the loop frees with delete[] after parsing.
        char *text = nullptr;
        int length = 0;
        if (!protocol.receiveTelegram(&text, &length))
            state.SkipWithError("no telegram");
        Leuze::ROD4::ScanTelegram::parse(text, length, 235, false, scan);
        delete[] text;
        // The frame is filled only when detectObject reports an object; the counter keeps the last
        // frame's point count.
        if (scanner.detectObject(scan, 5))
            scanner.fillScanFrame(scan);
        points = scanner.liveFrame().points.size();
    }
    state.counters["points"] = double(points);
}
BENCHMARK(BM_SideScannerFrame)->Unit(benchmark::kMicrosecond);

// CPU seconds (user + system) of a running process.
double cpuSeconds(qint64 pid)
{
    // Fields are taken after the last ')', since the command name may contain spaces. The first
    // field after ") " is the state, field 3, so indexes 11 and 12 are utime and stime in clock
    // ticks, divided here by ticks per second.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // Returns -1 when the file cannot be opened or has too few fields, as happens once the process
    // has gone.
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

void BM_HeadlessStationCpuShare(benchmark::State &state)
{
    const QString cli = QStringLiteral(GANTRIX_BINARY_DIR "/tools/gantrix-cli");
    const QString record
        = QStringLiteral(GANTRIX_SOURCE_DIR "/samples/Datas/3/R20261213_101530$0.rec");
    for (auto _ : state) {
        QTemporaryDir work;
        QTcpServer a, b, c;
        if (!a.listen(QHostAddress("127.0.0.1"), 0)
            || !b.listen(QHostAddress("127.0.0.2"), a.serverPort())
            || !c.listen(QHostAddress("127.0.0.1"), 0)) {
            state.SkipWithError("no free ports");
            return;
        }
        const int sides = a.serverPort(), front = c.serverPort();
        a.close();
        b.close();
        c.close();
        QFile station(work.filePath("VUD4odorOreruv.ini"));
        station.open(QIODevice::WriteOnly);
        station.write(
            "[TCP]\nIPLeft=127.0.0.1\nIPRight=127.0.0.2\nPort=" + QByteArray::number(sides)
            + "\nIPFront=127.0.0.1\nFrontPort=" + QByteArray::number(front)
            + "\n[Connection]\nProtocol=ASCII_POLAR\n[Calibration]\nHeightLeft=4500\n"
              "HeightRight=4500\nFrontStart=280\nFrontEnd=515\nFrontX=60000\nFrontY=1900\n"
              "HeightFront=1900\n[LED]\nLimitVelocity=100000\n");
        station.close();
        QProcess sim;
        // Without --loop, sim plays the record once after 50 empty frames, and live has 120 s to
        // measure it.
        sim.start(cli, { "sim", record, "--workdir", work.path(), "--empty-frames", "50" });
        sim.waitForReadyRead(30000);
        QProcess live;
        live.start(cli,
            { "live", "--workdir", work.path(), "--background", "synthetic", "--body-type", "3",
                "--timeout", "120" });
        live.waitForStarted();
        QElapsedTimer wall;
        wall.start();
        double cpu = 0;
        // Polls every 100 ms and keeps the last valid reading, because after exit the stat file
        // reads as -1; the CPU used in the final interval may be missed.
        while (!live.waitForFinished(100)) {
            const double now = cpuSeconds(live.processId());
            if (now >= 0)
                cpu = now;
        }
        const double seconds = double(wall.elapsed()) / 1000.0;
        sim.waitForFinished(30000);
        // Manual time is wall time from live's start to its exit.
        state.SetIterationTime(seconds);
        state.counters["cpu_s"] = cpu;
        state.counters["wall_s"] = seconds;
        // Worked example: 0.6 s CPU over 12 s wall gives 5 %.
        state.counters["cpu_share_pct"] = 100.0 * cpu / seconds;
        // A non-zero exit marks the run as an error, but the counters above are already set.
        if (live.exitCode() != 0)
            state.SkipWithError("live did not measure the passage");
    }
}
BENCHMARK(BM_HeadlessStationCpuShare)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
