// The renderer's speed: whole frames of the default view through render_row,
// flat at two window sizes and the surface and sphere paths at 640 x 480.
// Counters: rows and engine iterations per second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/state.h"
#include "engine/engine.h"
#include "engine/projection.h"
#include "engine/render.h"

namespace {

enum class Path { flat, surface, sphere };

// The state as the program has it after start-up, a sizing to width x height
// and the settings dialog's OK with the path's switches.
void set_up(std::int16_t width, std::int16_t height, Path path) {
    if (state.image) DosFreeMem(state.image);
    reload_state();
    state.ncolors = 256;
    init_state();
    state.img_width = width;
    state.img_height = height;
    state.image_size = image_bytes(width, height);
    PVOID p = nullptr;
    DosAllocMem(&p, state.image_size, PAG_COMMIT | PAG_READ | PAG_WRITE);
    state.image = static_cast<BYTE*>(p);
    state.x_last_i = width - 1;
    state.y_last_i = height - 1;
    state.x_last = width - 1.0;
    state.y_last = height - 1.0;
    state.three_d = path == Path::flat ? 0 : 1;
    state.spherical = path == Path::sphere ? 1 : 0;
    setup_projection();
}

// Engine iterations of one frame, counted outside the timing (the same points
// in every path).
double iterations_per_frame() {
    double total = 0;
    const double x_last = state.x_last, y_last = state.y_last;
    for (std::int32_t r = 0; r < state.img_height; ++r) {
        const double y = (r - state.y_last_i) * 3.0 / y_last + 1.5;
        for (std::int32_t c = 0; c < state.img_width; ++c) {
            iterate_point(c * 4.0 / x_last + -2.5, y, 1);
            total += state.engine.iter;
        }
    }
    return total;
}

void render_frames(benchmark::State& bench, std::int16_t width, std::int16_t height, Path path) {
    set_up(width, height, path);
    const double iterations = iterations_per_frame();
    state.row = 0;
    std::int64_t frames = 0;
    for (auto _ : bench) {
        for (std::int32_t r = 0; r < height; ++r) render_row();
        ++frames;
        benchmark::DoNotOptimize(state.image.load()[0]);
    }
    bench.counters["rows"] = benchmark::Counter(static_cast<double>(frames) * height,
                                                benchmark::Counter::kIsRate);
    bench.counters["iterations"] =
        benchmark::Counter(static_cast<double>(frames) * iterations, benchmark::Counter::kIsRate);
    bench.counters["iter_per_pixel"] = iterations / (static_cast<double>(width) * height);
}

void BM_FlatDefaultView640x480(benchmark::State& s) { render_frames(s, 640, 480, Path::flat); }
void BM_FlatDefaultView1920x1080(benchmark::State& s) { render_frames(s, 1920, 1080, Path::flat); }
void BM_Surface640x480(benchmark::State& s) { render_frames(s, 640, 480, Path::surface); }
void BM_Sphere640x480(benchmark::State& s) { render_frames(s, 640, 480, Path::sphere); }

BENCHMARK(BM_FlatDefaultView640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatDefaultView1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Surface640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sphere640x480)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
