// Reading a two-side passage record: 400 frames x 235 beams per side.
#include "engine/Passage.h"
#include "engine/ScanRecordReader.h"
#include "synth/PassageSynthesizer.h"
#include "synth/VehiclePresets.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A 16.5 m semi-trailer passing at 1 m/s gives a little over 400 frames a side.
struct SamplePassage {
    QTemporaryDir dir;
    QString prefix;
    qint64 bytes = 0;
    SamplePassage()
    {
        const auto preset = VehiclePresets::byName("tractor-box");
        PassageSynthesizer::Options options;
        options.noise.sigma = 5.0;
        PassageSynthesizer synth(preset->model, preset->bodyType, options);
        const auto written = synth.write(dir.path());
        prefix = written.rightRecord.left(written.rightRecord.size() - 5);
        bytes = QFileInfo(prefix + "0.rec").size() + QFileInfo(prefix + "1.rec").size();
    }
};

SamplePassage &passage()
{
    static SamplePassage p;
    return p;
}

// Both side records of the sample read into `p`; the frames read.
size_t readBothSides(Passage &p, const SamplePassage &sample)
{
    ScannerGeometry left, right;
    ScanRecordReader::ReadScanRecord(p, left, right, sample.prefix + "0.rec");
    ScanRecordReader::ReadScanRecord(p, left, right, sample.prefix + "1.rec");
    benchmark::DoNotOptimize(p.left.data());
    return p.left.size() + p.right.size();
}

void countFramesAndBytes(benchmark::State &state, size_t frames, const SamplePassage &sample)
{
    state.counters["frames/s"]
        = benchmark::Counter(double(frames) * state.iterations(), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(sample.bytes) * state.iterations());
}

// Both records read into the same passage again and again, as the engine
// reads each passage into its one passage: the frames read before lend their
// point storage to the new ones.
void BM_ReadTwoSideRecords(benchmark::State &state)
{
    SamplePassage &sample = passage();
    Passage p;
    size_t frames = 0;
    for (auto _ : state)
        frames = readBothSides(p, sample);
    countFramesAndBytes(state, frames, sample);
}
BENCHMARK(BM_ReadTwoSideRecords)->Unit(benchmark::kMillisecond);

// The same into a new passage each time: every frame's points are allocated
// afresh, and the memory freed with the last passage may have gone back to the
// system and be faulted in again.
void BM_ReadTwoSideRecordsIntoNewPassage(benchmark::State &state)
{
    SamplePassage &sample = passage();
    size_t frames = 0;
    for (auto _ : state) {
        Passage p;
        frames = readBothSides(p, sample);
    }
    countFramesAndBytes(state, frames, sample);
}
BENCHMARK(BM_ReadTwoSideRecordsIntoNewPassage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
