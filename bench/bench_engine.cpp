// The engine's speed: iterate_point over whole frames of the default view,
// formula 1 at 640 x 480 and each formula at its suggested perturbation on a
// smaller frame, reported as iterations per second (the sum of
// state.engine.iter over the points).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/state.h"
#include "engine/engine.h"

namespace {

void frame(benchmark::State& bench, std::int32_t formula, double pert_re, double pert_im, int width,
           int height) {
    reload_state();
    state.ncolors = 256;
    init_state();
    state.maxiter = 255;
    state.y_span = state.yt - state.yb;
    state.realdx = pert_re;
    state.imagdy = pert_im;
    state.click_c = make(pert_re, pert_im);   // formula 6's constant
    const double x_last = width - 1, y_last = height - 1;
    const std::int32_t y_last_i = height - 1;
    // As the renderer sets them before each row.
    state.engine.close_threshold = state.x_span / (2 * x_last);
    state.engine.newton_mode = formula == 3;

    std::int64_t iterations = 0;
    for (auto _ : bench) {
        for (int r = 0; r < height; ++r) {
            const double y = (r - y_last_i) * state.y_span / y_last + state.yt;
            for (int c = 0; c < width; ++c) {
                const double x = c * state.x_span / x_last + state.xl;
                benchmark::DoNotOptimize(iterate_point(x, y, formula));
                iterations += state.engine.iter;
            }
        }
    }
    bench.counters["iter/s"] = benchmark::Counter(static_cast<double>(iterations), benchmark::Counter::kIsRate);
    bench.counters["iter/frame"] =
        benchmark::Counter(static_cast<double>(iterations), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK_CAPTURE(frame, mandelbrot_default_640x480, 1, 0.0, 0.0, 640, 480)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, f1_mandelbrot_0_0, 1, 0.0, 0.0, 160, 120)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, f2_lambda_0.85_0.6, 2, 0.85, 0.6, 160, 120)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, f3_newton_3_0, 3, 3.0, 0.0, 160, 120)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, f4_julia_-0.8_0.156, 4, -0.8, 0.156, 160, 120)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, f5_marks_1_0, 5, 1.0, 0.0, 160, 120)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, f6_clicked_julia_-0.4966_0.0031, 6, -0.4966, 0.0031, 160, 120)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, f7_magnet_0.3_0.6, 7, 0.3, 0.6, 160, 120)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, f8_tetration_0_0, 8, 0.0, 0.0, 160, 120)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, f9_spider_0_0, 9, 0.0, 0.0, 160, 120)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
