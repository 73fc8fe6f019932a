// Frame time of the 3D view with a passage of 20 000 points, on whatever OpenGL
// the display offers (run under xvfb-run for Mesa's software renderer):
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/GLWidgetBench
#include "station/widgets/GLWidget.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QTest>

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

// The view with its paint reachable from outside, rendered into its own framebuffer.
class BenchView : public GLWidget
{
public:
    void renderFrame()
    {
        makeCurrent();
        paintGL();
        glFinish();
        doneCurrent();
    }
};

// A box-shaped vehicle 12 m long: 200 frames (100 a side) of 100 points each.
void fillPassage(BenchView &view)
{
    std::vector<ScanFrame> left, right;
    for (int i = 0; i < 100; ++i) {
        for (bool isLeft : { true, false }) {
            ScanFrame f;
            f.isLeft = isLeft;
            f.distance = 2000 + 120 * i + (isLeft ? 0 : 60);
            for (int k = 0; k < 100; ++k) {
                const double a = k / 99.0 * std::numbers::pi / 2;
                const double side = isLeft ? 1.0 : -1.0;
                f.points.push_back({ side * 1250.0 * std::cos(a), 3800.0 * std::sin(a) + 200.0 });
            }
            (isLeft ? left : right).push_back(std::move(f));
        }
    }
    view.setFrames(left, right);
}

struct Fixture {
    BenchView view;
    bool ok = false;
    Fixture()
    {
        view.resize(520, 270);
        view.show();
        ok = QTest::qWaitForWindowExposed(&view, 10000) && view.context()
            && view.context()->isValid();
        fillPassage(view);
        view.showTopView({ 2500, 4000, 12000 });
    }
};

// Lives inside main()'s application object.
Fixture *current = nullptr;

Fixture &fixture()
{
    return *current;
}

void BM_RotatedFrame(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("no OpenGL context (run under xvfb-run)");
        return;
    }
    if (state.range(0) == 0)
        f.view.clearFrames();
    else
        fillPassage(f.view);
    int angle = 0;
    for (auto _ : state) {
        angle += 8 * 3;
        f.view.setYRotation(angle);
        f.view.renderFrame();
    }
    state.counters["points"] = double(state.range(0));
    state.counters["fps"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RotatedFrame)->Arg(20000)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame read back as a picture, as a screenshot would take it.
void BM_GrabbedFrame(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("no OpenGL context (run under xvfb-run)");
        return;
    }
    fillPassage(f.view);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.view.grabFramebuffer());
}
BENCHMARK(BM_GrabbedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SetFrames(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        fillPassage(f.view);
}
BENCHMARK(BM_SetFrames)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture f;
    current = &f;
    if (f.ok) {
        f.view.makeCurrent();
        benchmark::AddCustomContext(
            "renderer", reinterpret_cast<const char *>(glGetString(GL_RENDERER)));
        benchmark::AddCustomContext("samples", std::to_string(f.view.format().samples()));
        f.view.doneCurrent();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
