// The measuring pipeline on a 16.5 m semi-trailer passage of about 400 frames a
// side at 25 frames/s, without the fixed waits: frame conversion alone, the
// whole pipeline without the profile pictures, and with them. Peak memory is
// reported as the counter maxrss_MB.
#include "engine/Gantrix.h"
#include "engine/Passage.h"
#include "engine/ScanRecordReader.h"
#include "engine/algorithms/MirrorTrimmer.h"
#include "engine/algorithms/OverallSizer.h"
#include "engine/algorithms/ProfilePreprocessor.h"
#include "engine/algorithms/TrailerAnalyzer.h"
#include "foundation/RecordFile.h"
#include "foundation/RecordTokenizer.h"
#include "synth/PassageSynthesizer.h"
#include "synth/VehiclePresets.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

struct SamplePassage {
    QTemporaryDir dir;
    QString prefix;
    SamplePassage()
    {
        const auto preset = VehiclePresets::byName("tractor-box");
        PassageSynthesizer::Options options;
        options.noise.sigma = 5.0;
        options.lightCurtain = true;
        const auto written
            = PassageSynthesizer(preset->model, preset->bodyType, options).write(dir.path());
        prefix = written.rightRecord.left(written.rightRecord.size() - 5);
    }
};

SamplePassage &sample()
{
    static SamplePassage p;
    return p;
}

double maxRssMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void BM_ConvertFrame(benchmark::State &state)
{
    // One frame line of the left record, 235 beams.
    RecordFile file;
    file.open(sample().prefix + "1.rec");
    Passage p;
    ScannerGeometry left, right;
    ScanRecordReader::ReadScanRecord(p, left, right, sample().prefix + "1.rec");
    const auto tokens = RecordTokenizer::tokenise(file.lines().value(p.left.size() / 2 + 2));
    std::vector<int> beams;
    for (qsizetype t = 3; t + 1 < tokens.size(); ++t)
        beams.push_back(RecordTokenizer::toInt(tokens[t]));
    for (auto _ : state) {
        ScanFrame f;
        f.isLeft = true;
        ProfilePreprocessor::ConvertFrame(beams, &left, &f);
        benchmark::DoNotOptimize(f.points.data());
    }
    state.counters["beams"] = double(beams.size());
}
BENCHMARK(BM_ConvertFrame)->Unit(benchmark::kMicrosecond);

// Reading both records and the steps before the pictures, on `p`.
void runStepsWithoutPictures(Passage &p)
{
    ScannerGeometry left, right;
    p.leftSpeed = 0.0f;
    p.rightSpeed = 0.0f;
    ScanRecordReader::ReadScanRecord(p, left, right, sample().prefix + "0.rec");
    ScanRecordReader::ReadScanRecord(p, left, right, sample().prefix + "1.rec");
    ProfilePreprocessor::FillDistanceGaps(p);
    MirrorTrimmer::TrimMirrors(p);
    OverallSizer::ComputeOverallSize(p);
    TrailerAnalyzer::MeasureBoxTrailer(p, 20);
    benchmark::DoNotOptimize(p.cargoLength);
}

// The steps on one passage read again and again, as the engine keeps one
// passage and reads each vehicle into it.
void BM_PipelineWithoutPictures(benchmark::State &state)
{
    Passage p;
    for (auto _ : state)
        runStepsWithoutPictures(p);
    state.counters["maxrss_MB"] = maxRssMegabytes();
}
BENCHMARK(BM_PipelineWithoutPictures)->Unit(benchmark::kMillisecond);

// The same on a new passage each time: all frames allocated afresh.
void BM_PipelineWithoutPicturesNewPassage(benchmark::State &state)
{
    for (auto _ : state) {
        Passage p;
        runStepsWithoutPictures(p);
    }
    state.counters["maxrss_MB"] = maxRssMegabytes();
}
BENCHMARK(BM_PipelineWithoutPicturesNewPassage)->Unit(benchmark::kMillisecond);

void BM_PipelineWithPictures(benchmark::State &state)
{
    QTemporaryDir pictures;
    Gantrix engine;
    engine.SetImageFolder(pictures.path());
    engine.SetBodyType(3);
    engine.SetLightCurtainEnabled(true);
    for (auto _ : state) {
        engine.SetRecordPrefix(sample().prefix);
        engine.SetPresentNow(false);
        engine.SetPresentBefore(true);
        benchmark::DoNotOptimize(engine.ProcessPassage());
    }
    state.counters["maxrss_MB"] = maxRssMegabytes();
}
BENCHMARK(BM_PipelineWithPictures)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
