/*
 * Times each body-measuring step of the engine, and the kingpin search, on one synthetic passage.
 * bodyPassage builds the same frames for both sides, and runStep copies that passage outside the
 * timed region before every call. Each step therefore starts from the same input, and any change a
 * step makes to its passage does not carry into the next iteration. The kingpin benchmark instead
 * builds its own sample list and passes an empty Passage.
 */
#include "engine/Passage.h"
#include "engine/algorithms/CargoBoxAnalyzer.h"
#include "engine/algorithms/FlatbedTrailerAnalyzer.h"
#include "engine/algorithms/KingpinLocator.h"
#include "engine/algorithms/TrailerAnalyzer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int FramesPerSide = 400;

// A tractor with a flat-topped body: 400 frames a side, 40 mm apart, about
// 60 points per frame.
Passage bodyPassage()
{
    Passage p;
    for (bool left : { true, false }) {
        std::vector<ScanFrame> &list = p.frames(left);
        list.resize(FramesPerSide);
        const double side = left ? 1.0 : -1.0;
        for (int i = 0; i < FramesPerSide; ++i) {
            ScanFrame &f = list[i];
            f.isLeft = left;
            // Distance falls 40 per frame: frame 0 is at 20000 and frame 399 at 20000 - 40 × 399 =
            // 4040.
            f.distance = 20000 - 40 * i;
            // The first 80 frames, 3200 of distance, form the cab, with top 3400 against 1500 for
            // the body behind it.
            const bool cab = i < 80;
            f.top = cab ? 3400 : 1500;
            f.meanHeight = cab ? 1800 : 1100;
            f.outerEdge = static_cast<int>(side * (cab ? 1150 : 1250));
            for (int k = 0; k < 60; ++k)
                f.points.push_back(
                    { side * (k * 20 - 100), cab ? 500.0 + 50 * k : 900.0 + 10 * k });
        }
    }
    // Length is first minus last left distance: 20000 - 4040 = 15960.
    p.length = static_cast<float>(p.left.front().distance - p.left.back().distance);
    return p;
}

template <typename Step> void runStep(benchmark::State &state, Step step)
{
    const Passage original = bodyPassage();
    for (auto _ : state) {
        // Copying the passage is paused, so only the step itself is timed.
        state.PauseTiming();
        Passage p = original;
        state.ResumeTiming();
        benchmark::DoNotOptimize(step(p));
    }
}

void BM_Baffles(benchmark::State &s)
{
    runStep(s, [](Passage &p) { return CargoBoxAnalyzer::MeasureBaffles(p, 20); });
}
void BM_CargoFloor(benchmark::State &s)
{
    runStep(s, [](Passage &p) { return CargoBoxAnalyzer::MeasureCargoFloor(p); });
}
void BM_BoxTrailer(benchmark::State &s)
{
    runStep(s, [](Passage &p) { return TrailerAnalyzer::MeasureBoxTrailer(p, 20); });
}
void BM_StakeTrailer(benchmark::State &s)
{
    runStep(s, [](Passage &p) { return TrailerAnalyzer::MeasureStakeTrailer(p); });
}
void BM_FlatbedTrailer(benchmark::State &s)
{
    runStep(
        s, [](Passage &p) { return FlatbedTrailerAnalyzer::MeasureFlatbedTrailer(p, 20, 800); });
}
void BM_DumpFlatbed(benchmark::State &s)
{
    runStep(s, [](Passage &p) { return FlatbedTrailerAnalyzer::MeasureDumpFlatbed(p); });
}
void BM_KingpinSearch(benchmark::State &state)
{
    std::vector<KingpinLocator::Sample> original(FramesPerSide);
    for (int i = 0; i < FramesPerSide; ++i) {
        original[i].distance = 20000 - 40 * i;
        // Blocked values alternate in runs of 40 frames: frames 0–39 get 0, frames 40–79 get 96,
        // and so on.
        original[i].blocked = (i / 40) % 2 ? 96 : 0;
    }
    Passage p;
    for (auto _ : state) {
        // A fresh copy each iteration gives every call the same samples; unlike in runStep, this
        // copy is inside the timing.
        std::vector<KingpinLocator::Sample> samples = original;
        benchmark::DoNotOptimize(KingpinLocator::Locate(p, samples));
    }
}

} // namespace

BENCHMARK(BM_Baffles);
BENCHMARK(BM_CargoFloor);
BENCHMARK(BM_BoxTrailer);
BENCHMARK(BM_StakeTrailer);
BENCHMARK(BM_FlatbedTrailer);
BENCHMARK(BM_DumpFlatbed);
BENCHMARK(BM_KingpinSearch);

BENCHMARK_MAIN();
