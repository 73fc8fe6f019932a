// The status datagram of the headless station under remote control: how
// regularly it reaches the lane host while a passage is measured.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

// Each value is truncated to one byte, so {7, 'H', '1', '1', 0, 0} becomes six bytes.
QByteArray command(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(quint8(v)));
    return out;
}

// gantrix-cli live --remote against gantrix-cli sim playing the sample
// semi-trailer without end: the host starts it, takes the synthetic
// background, arms it for an H11 vehicle and takes every status datagram
// until one carries the measured length. Counters: the mean and the largest
// gap between two status datagrams, and how many came.
void BM_RemoteStatusDuringPassage(benchmark::State &state)
{
    const QString cli = QStringLiteral(GANTRIX_BINARY_DIR "/tools/gantrix-cli");
    const QString record
        = QStringLiteral(GANTRIX_SOURCE_DIR "/samples/Datas/3/R20261213_101530$0.rec");
    // A single iteration (see Iterations(1)) runs a whole session: config files, both processes,
    // the command sequence and the teardown.
    for (auto _ : state) {
        QTemporaryDir work, config;
        QTcpServer a, b, c;
        if (!a.listen(QHostAddress("127.0.0.1"), 0)
            || !b.listen(QHostAddress("127.0.0.2"), a.serverPort())
            || !c.listen(QHostAddress("127.0.0.1"), 0)) {
            state.SkipWithError("no free ports");
            return;
        }
        const int sides = a.serverPort(), front = c.serverPort();
        // The servers only serve to find free port numbers and are closed before the processes
        // start.
        a.close();
        b.close();
        c.close();
        QUdpSocket host;
        // The host's port goes into the user config as ServerPort, the address the status
        // datagrams are then read from on this socket.
        host.bind(QHostAddress::LocalHost, 0);
        QFile station(work.filePath("VUD4odorOreruv.ini"));
        station.open(QIODevice::WriteOnly);
        station.write(
            "[TCP]\nIPLeft=127.0.0.1\nIPRight=127.0.0.2\nPort=" + QByteArray::number(sides)
            + "\nIPFront=127.0.0.1\nFrontPort=" + QByteArray::number(front)
            + "\n[Connection]\nProtocol=ASCII_POLAR\n[Calibration]\nHeightLeft=4500\n"
              "HeightRight=4500\nFrontStart=280\nFrontEnd=515\nFrontX=60000\nFrontY=1900\n"
              "HeightFront=1900\n[LED]\nLEDType=0\nLimitVelocity=100000\n");
        station.close();
        QDir(config.path()).mkpath("Corvanta");
        QFile user(config.filePath("Corvanta/Gantrix.conf"));
        user.open(QIODevice::WriteOnly);
        user.write("[V1.0]\nServerIP=127.0.0.1\nServerPort=" + QByteArray::number(host.localPort())
            + "\nLocalIP=127.0.0.1\nLocalPort=0\n");
        user.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With XDG_CONFIG_HOME pointing at the temporary folder, both child processes find the
        // conf file written just above as their user configuration.
        env.insert("XDG_CONFIG_HOME", config.path());

        QProcess sim;
        sim.setProcessEnvironment(env);
        sim.start(cli,
            { "sim", record, "--workdir", work.path(), "--empty-frames", "10", "--loop",
                "--gap-frames", "40" });
        // Waits up to 30 s for sim's first output, so live starts only after sim has begun.
        sim.waitForReadyRead(30000);
        QProcess live;
        live.setProcessEnvironment(env);
        live.setReadChannel(QProcess::StandardError);
        live.start(cli,
            { "live", "--workdir", work.path(), "--background", "synthetic", "--passages", "0",
                "--timeout", "120", "--remote" });
        const QByteArray marker = "commands on 127.0.0.1:";
        QByteArray err;
        // Collects stderr until the marker appears or 30 s pass with no output.
        while (!err.contains(marker) && live.waitForReadyRead(30000))
            err += live.readAllStandardError();
        const qsizetype at = err.indexOf(marker);
        if (at < 0) {
            state.SkipWithError("live does not listen");
            return;
        }
        const quint16 port
            = err.mid(at + marker.size(), err.indexOf('\n', at) - at - marker.size()).toUShort();
        auto send
            = [&](const QByteArray &d) { host.writeDatagram(d, QHostAddress::LocalHost, port); };
        // Waits for a status datagram that satisfies the condition; the gaps
        // between the datagrams are kept once measuring was asked for.
        QElapsedTimer clock;
        clock.start();
        qint64 last = -1;
        std::vector<qint64> gaps;
        bool measuring = false;
        auto statusWhere = [&](auto condition) {
            while (host.hasPendingDatagrams() || host.waitForReadyRead(30000)) {
                const QByteArray d = host.receiveDatagram().data();
                // Only 82-byte datagrams count as status; anything else is skipped without
                // touching the clock.
                if (d.size() != 82)
                    continue;
                const qint64 now = clock.nsecsElapsed();
                // last is updated before measuring too, so the first gap kept runs from the last
                // datagram before arming.
                if (measuring && last >= 0)
                    gaps.push_back(now - last);
                last = now;
                if (condition(d))
                    return true;
            }
            return false;
        };
        // Each command waits for a status whose first byte matches the value checked, so the
        // commands go out strictly in this order.
        send(command({ 3 }));
        statusWhere([](const QByteArray &d) { return quint8(d[0]) == 3; });
        send(command({ 5 }));
        statusWhere([](const QByteArray &d) { return quint8(d[0]) == 6; });
        send(command({ 6 }));
        statusWhere([](const QByteArray &d) { return quint8(d[0]) == 8; });
        measuring = true;
        send(command({ 7, 'H', '1', '1', 0, 0 }));
        // The wait ends when the little-endian int32 at byte 22 is positive; false if 30 s pass
        // without a datagram.
        const bool measured = statusWhere(
            [](const QByteArray &d) { return qFromLittleEndian<qint32>(d.constData() + 22) > 0; });
        // After command 11, live gets 30 s to exit; sim plays with --loop, so it has to be killed.
        send(command({ 11 }));
        live.waitForFinished(30000);
        sim.kill();
        sim.waitForFinished(10000);
        if (!measured || gaps.empty()) {
            state.SkipWithError("no measured passage");
            return;
        }
        qint64 sum = 0;
        for (qint64 g : gaps)
            sum += g;
        // Manual time is the sum of the gaps, that is, from the last datagram before arming to the
        // one carrying the length.
        state.SetIterationTime(double(sum) / 1e9);
        state.counters["datagrams"] = double(gaps.size() + 1);
        state.counters["mean_gap_ms"] = double(sum) / double(gaps.size()) / 1e6;
        // Worked example: gaps of 40, 40 and 120 ms give 4 datagrams, mean 66.7 ms and max 120 ms.
        state.counters["max_gap_ms"] = double(*std::max_element(gaps.begin(), gaps.end())) / 1e6;
    }
}
BENCHMARK(BM_RemoteStatusDuringPassage)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
