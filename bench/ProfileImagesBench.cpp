/*
 * Times the profile pictures of one synthetic passage: rendering the side and top views, writing a
 * rendered view as JPEG, and RenderProfileImages for both views into a temporary folder.
 * makePassage builds the input once per benchmark, outside the timed loop, so only the rendering
 * and writing are measured.
 */
#include "engine/render/JpegWriter.h"
#include "engine/render/ProfileImageRenderer.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cmath>

namespace {

// A 12 m vehicle passing at a steady pace: 400 frames per side, 150 points each,
// tracing a box body 2.5 m wide and 3.8 m high.
Passage makePassage()
{
    Passage p;
    p.length = 12000.0f;
    p.height = 3800.0f;
    p.width = 2500.0f;
    p.imageName = QStringLiteral("{00000000-0000-0000-0000-000000000000}");
    constexpr int frames = 400;
    constexpr int points = 150;
    for (int side = 0; side < 2; ++side) {
        auto &list = side == 0 ? p.left : p.right;
        const double sign = side == 0 ? 1.0 : -1.0;
        for (int i = 0; i < frames; ++i) {
            ScanFrame f;
            f.isLeft = side == 0;
            // Frames step 30 apart, from 20000 down to 20000 - 30 × 399 = 8030.
            f.distance = 20000 - 30 * i;
            for (int k = 0; k < points; ++k) {
                const double t = double(k) / (points - 1);
                // Up the side wall, then across half the roof.
                const double x = t < 0.7 ? 1250.0 : 1250.0 * (1.0 - (t - 0.7) / 0.3);
                const double y = t < 0.7 ? 300.0 + t / 0.7 * 3500.0 : 3800.0;
                // The 5·sin(i·0.1) term sways each frame sideways by up to ±5 mm, so successive
                // frames differ.
                f.points.push_back({ sign * x + 5.0 * std::sin(i * 0.1), y });
            }
            list.push_back(std::move(f));
        }
    }
    return p;
}

void BM_RenderSideView(benchmark::State &state)
{
    const Passage p = makePassage();
    for (auto _ : state)
        benchmark::DoNotOptimize(ProfileImageRenderer::renderView(p, true));
}
BENCHMARK(BM_RenderSideView)->Unit(benchmark::kMillisecond);

void BM_RenderTopView(benchmark::State &state)
{
    const Passage p = makePassage();
    for (auto _ : state)
        benchmark::DoNotOptimize(ProfileImageRenderer::renderView(p, false));
}
BENCHMARK(BM_RenderTopView)->Unit(benchmark::kMillisecond);

void BM_WriteJpeg(benchmark::State &state)
{
    const Passage p = makePassage();
    // The picture is rendered once, so the loop times only the encoding and the writing, to the
    // same path on each iteration.
    const QImage image = ProfileImageRenderer::renderView(p, true);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.jpg"));
    for (auto _ : state)
        benchmark::DoNotOptimize(JpegWriter::write(image, path));
}
BENCHMARK(BM_WriteJpeg)->Unit(benchmark::kMillisecond);

// What the measurement pipeline spends on its two pictures (without its 50 ms pauses).
void BM_RenderProfileImagesBoth(benchmark::State &state)
{
    const Passage p = makePassage();
    QTemporaryDir dir;
    for (auto _ : state) {
        // One call with true and one with false, the same flag renderView takes for the side and
        // top views.
        ProfileImageRenderer::RenderProfileImages(p, true, dir.path());
        ProfileImageRenderer::RenderProfileImages(p, false, dir.path());
    }
}
BENCHMARK(BM_RenderProfileImagesBoth)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
