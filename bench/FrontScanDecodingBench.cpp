// Front scanner scans, per scan: one SICK LMS scan-data telegram of 571 DIST1
// values cut from the stream, decoded and checked for an object, and one
// RSL 430 scan of two datagrams put together and checked.
#include "acquisition/RSL430Socket.h"
#include "acquisition/pacpus/ScanMessage.h"
#include "acquisition/pacpus/SickLMSSensor.h"

#include <QCoreApplication>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

// Keeps one QCoreApplication for the whole process, created on the first call; argc and argv are
// statics because the application keeps referring to them for its lifetime.
QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "FrontScanDecodingBench";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    return app;
}

// A vehicle face at 3000 mm in front of the lane's floor and boundary planes.
int laneRange(double degrees)
{
    // The range is the nearest of the floor 1900 / cos a, the boundary 5500 / sin a and the face
    // 3000 / sin a, capped at 65535. At 30°: 2194, 11000 and 6000 give 2194. At 90° cos is below
    // 1e-9, so the face gives 3000. At 0° both sine terms are 1e9, giving 1900.
    const double a = degrees * std::numbers::pi / 180.0;
    const double lane = std::min(
        std::cos(a) > 1e-9 ? 1900 / std::cos(a) : 1e9, degrees > 0 ? 5500 / std::sin(a) : 1e9);
    // ceil stops the int conversion from rounding the face down, so at 90° the range is exactly
    // 3000, the distance both benchmarks check for.
    const double face = degrees > 0 ? std::ceil(3000 / std::sin(a)) : 1e9;
    return int(std::min({ lane, face, 65535.0 }));
}

QByteArray lmsTelegram()
{
    QByteArray t = "\x02sRA LMDscandata 1 1 89A27F 0 0 1 2 3 4 5 6 0 0 0 1388 168 0 1 DIST1 "
                   "3F800000 00000000 DBBA0 683 23B";
    // 571 values at 1/6° steps run from 0° to 95°, each written as uppercase hex.
    for (int i = 0; i < 571; ++i)
        t += ' ' + QByteArray::number(laneRange(i / 6.0), 16).toUpper();
    return t + " 0 0 0 0 0 0\x03";
}

QByteArray rslDatagram(int fragment, std::uint32_t scan)
{
    // Fragment 0 carries beams 0–489 and fragment 1 beams 490–900, so 901 beams at 0.1° steps
    // cover 0° to 90°.
    const int first = fragment == 0 ? 0 : 490;
    const int count = fragment == 0 ? 490 : 411;
    // A 20-byte header, then 2 bytes per beam, so fragment 0 is 20 + 980 = 1000 bytes. The size,
    // the value 6, the fragment index and the scan number go in little-endian at offsets 0, 12, 14
    // and 16.
    QByteArray d(20 + 2 * count, '\0');
    qToLittleEndian<quint32>(quint32(d.size()), d.data());
    qToLittleEndian<quint16>(6, d.data() + 12);
    qToLittleEndian<quint16>(quint16(fragment), d.data() + 14);
    qToLittleEndian<quint32>(scan, d.data() + 16);
    for (int i = 0; i < count; ++i)
        qToLittleEndian<quint16>(quint16(laneRange((first + i) * 0.1)), d.data() + 20 + 2 * i);
    return d;
}

void BM_SickScanDataTelegram(benchmark::State &state)
{
    application();
    pacpus::SickLMSSensor sensor(nullptr, "Bench", "127.0.0.1", 1, false);
    // The background uses the same boundary and floor values laneRange draws, so the face is what
    // differs from it.
    sensor.buildSyntheticBackground(5500, 1900);
    int distance = 0;
    // Keeps the last distance emitted; it is checked once, after the loop.
    QObject::connect(&sensor, &pacpus::SickLMSSensor::Scanning, [&](int d) { distance = d; });
    const QByteArray telegram = lmsTelegram();
    for (auto _ : state)
        sensor.receiveBytes(telegram);
    if (distance != 3000)
        state.SkipWithError("the face was not found");
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * telegram.size());
}
BENCHMARK(BM_SickScanDataTelegram);

void BM_Rsl430Scan(benchmark::State &state)
{
    application();
    RSL430Socket rsl(0);
    rsl.buildBackground(5500, 1900);
    int distance = 0;
    QObject::connect(&rsl, &RSL430Socket::Scanning, [&](int d) { distance = d; });
    std::vector<std::pair<QByteArray, QByteArray>> scans;
    // All 1024 scan pairs are built before timing starts; the loop only copies them, stamps a
    // number and hands them over.
    for (std::uint32_t n = 1; n <= 1024; ++n)
        scans.emplace_back(rslDatagram(0, n), rslDatagram(1, n));
    size_t i = 0;
    for (auto _ : state) {
        // Scan numbers must grow: cycle through a batch, wrapping the counter.
        const auto &[first, second] = scans[i++ % scans.size()];
        QByteArray a = first, b = second;
        // i has already been incremented, so numbers run 1, 2, 3, and so on, and both fragments of
        // a scan get the same number at offset 16.
        const quint32 number = quint32(i);
        qToLittleEndian<quint32>(number, a.data() + 16);
        qToLittleEndian<quint32>(number, b.data() + 16);
        rsl.handleDatagram(a);
        rsl.handleDatagram(b);
    }
    // Allows a difference of 1 either way from 3000, where the SICK check demands 3000 exactly.
    if (std::abs(distance - 3000) > 1)
        state.SkipWithError("the face was not found");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Rsl430Scan);

} // namespace

BENCHMARK_MAIN();
