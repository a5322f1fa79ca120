// The whole program on the headless display, quorva_main with its worker
// threads, as a user sees it: how long the first complete 640 x 480 picture
// takes to be on screen after the first sizing, how long a zoom box takes to
// its complete picture on screen, and how much CPU the process burns in 10 s
// of a finished picture.
//
// "On screen" is the end of the first WM_PAINT of the client that began after
// the renderer reported the picture finished (render_resting: a whole pass
// with unchanged inputs ran, after the sizing or the zoom). A paint's end is
// the next time the UI thread comes back: the next window procedure call or
// the next dry point of its queue (the idle hook).
//
// One iteration, in one process: the main procedure runs once. Its times are
// reported as counters (ms); the iteration time is the first picture's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/main_procedure.h"
#include "core/state.h"
#include "engine/render.h"
#include "platform/api.h"
#include "platform/headless/headless.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr auto kPhaseBound = std::chrono::seconds(60);
constexpr auto kRestWindow = std::chrono::seconds(10);

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// What one run of the program went through. Touched on the UI thread only,
// but for the rest window's result, which its own thread hands over.
struct Run {
    enum class Phase { first_picture, zoom, zoom_picture, rest, closing, closed };
    Phase phase = Phase::first_picture;
    Clock::time_point phase_began = Clock::now();
    std::string error;

    Clock::time_point sized{};          // the first WM_SIZE
    HWND sized_window = 0;
    Clock::time_point released{};       // the zoom box's WM_BUTTON1UP
    std::uint64_t passes_before_zoom = 0;
    bool painting = false;              // a paint of the finished picture runs

    double first_s = -1.0;
    double zoom_s = -1.0;
    int image_width = 0, image_height = 0;

    std::thread rest_thread;
    std::atomic<bool> rest_done{false};
    double rest_cpu_s = -1.0;
    double rest_wall_s = -1.0;

    void next(Phase p) {
        phase = p;
        phase_began = Clock::now();
    }
    void fail(const std::string& what) {
        if (error.empty()) error = what;
        next(Phase::closing);
    }

    // The UI thread is back from whatever it ran: a paint that was running is done.
    void paint_ended(Clock::time_point now) {
        if (!painting) return;
        painting = false;
        if (phase == Phase::first_picture) {
            first_s = seconds(now - sized);
            image_width = state.img_width;
            image_height = state.img_height;
            next(Phase::zoom);
        } else if (phase == Phase::zoom_picture) {
            zoom_s = seconds(now - released);
            next(Phase::rest);
        }
    }

    void on_message(const RecordedMessage& m) {
        const Clock::time_point now = Clock::now();
        paint_ended(now);
        if (m.msg == WM_SIZE && sized_window == 0) {
            sized = now;
            sized_window = m.hwnd;
        }
        if (m.hwnd != state.hwnd_client || state.hwnd_client == 0) return;
        if (m.msg == WM_BUTTON1UP && phase == Phase::zoom && released == Clock::time_point{}) {
            released = now;
            next(Phase::zoom_picture);
        }
        if (m.msg != WM_PAINT || !render_resting()) return;
        if (phase == Phase::first_picture && sized_window != 0) {
            painting = true;
        } else if (phase == Phase::zoom_picture && render_passes_completed() > passes_before_zoom) {
            painting = true;
        }
    }

    // The UI queue is dry. True when it posted something.
    bool on_idle() {
        const Clock::time_point now = Clock::now();
        paint_ended(now);
        if (phase != Phase::closing && phase != Phase::closed && phase != Phase::rest &&
            now - phase_began > kPhaseBound) {
            fail("no complete picture painted within 60 s");
        }
        const HWND frame = state.hwnd_frame;
        const HWND client = state.hwnd_client;
        switch (phase) {
        case Phase::first_picture:
        case Phase::zoom_picture:
            return false;
        case Phase::zoom: {
            if (sized_window != client) {
                fail("the first WM_SIZE did not go to the client");
                return false;
            }
            if (image_width != kWidth || image_height != kHeight) {
                fail("the picture is not 640 x 480");
                return false;
            }
            // The drawing thread rests: no pass is under way.
            passes_before_zoom = render_passes_completed();
            // A box around the main body's left edge, dragged corner to corner.
            headless_mouse_down(client, 1, 200, 180);
            headless_mouse_move(client, 280, 240);
            headless_mouse_move(client, 360, 300);
            headless_mouse_up(client, 1, 360, 300);
            return true;
        }
        case Phase::rest:
            if (!rest_thread.joinable()) {
                rest_thread = std::thread([this] {
                    const double cpu0 = cpu_seconds();
                    const Clock::time_point t0 = Clock::now();
                    std::this_thread::sleep_for(kRestWindow);
                    rest_cpu_s = cpu_seconds() - cpu0;
                    rest_wall_s = seconds(Clock::now() - t0);
                    rest_done.store(true);
                });
                return false;
            }
            if (rest_done.load()) {
                if (!render_resting()) error = "the finished picture did not stay finished";
                next(Phase::closing);
            } else if (now - phase_began > kRestWindow + kPhaseBound) {
                fail("the rest window never ended");
            }
            return false;
        case Phase::closing:
            next(Phase::closed);
            headless_close_request(frame);
            return true;
        case Phase::closed:
            return false;
        }
        return false;
    }
};

void BM_DisplayFirstPictureZoomAndRest(benchmark::State& st) {
    for (auto _ : st) {
        Run run;
        headless_select();
        headless_reset();
        headless_record_messages(false);
        headless_set_initial_client_size(kWidth, kHeight);
        headless_set_message_hook([&run](const RecordedMessage& m) { run.on_message(m); });
        headless_set_idle_hook([&run] { return run.on_idle(); });
        const int code = quorva_main();
        headless_set_message_hook(nullptr);
        headless_set_idle_hook(nullptr);
        if (run.rest_thread.joinable()) run.rest_thread.join();
        if (code != 0 && run.error.empty()) run.error = "the main procedure ended with code " + std::to_string(code);
        if (!run.error.empty()) {
            st.SkipWithError(run.error.c_str());
            return;
        }
        st.SetIterationTime(run.first_s);
        st.counters["first_picture_ms"] = run.first_s * 1e3;
        st.counters["zoom_picture_ms"] = run.zoom_s * 1e3;
        // Scaled to exactly 10 s of wall clock (the sleep overshoots by a hair).
        st.counters["cpu_s_per_10s"] = run.rest_cpu_s * 10.0 / run.rest_wall_s;
    }
}
BENCHMARK(BM_DisplayFirstPictureZoomAndRest)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The sleeper and colorer threads outlive the main procedure; the process
// ends without static destructors that could pull tables away from them.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(nullptr);
    std::_Exit(0);
}
