// The render loop of quorva-render and its progress line.
#include "render_job.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "core/state.h"
#include "engine/render.h"

namespace {

using Clock = std::chrono::steady_clock;

// Shown only on a terminal, only after the first second, and redrawn at most
// ten times a second so that it costs nothing next to the rows.
class Progress {
public:
    explicit Progress(std::int64_t total) : total_(total), tty_(::isatty(STDERR_FILENO) == 1) {}

    void update(std::int64_t done) {
        if (!tty_) return;
        const Clock::time_point now = Clock::now();
        if (now - start_ < std::chrono::seconds(1) || (shown_ && now - last_ < std::chrono::milliseconds(100))) {
            return;
        }
        last_ = now;
        shown_ = true;
        draw(done);
    }

    void finish() {
        if (!shown_) return;
        draw(total_);
        std::fputc('\n', stderr);
    }

private:
    void draw(std::int64_t done) const {
        std::fprintf(stderr, "\rquorva-render: row %lld of %lld (%lld%%)", static_cast<long long>(done),
                     static_cast<long long>(total_),
                     static_cast<long long>(total_ > 0 ? done * 100 / total_ : 100));
        std::fflush(stderr);
    }

    const std::int64_t total_;
    const bool tty_;
    const Clock::time_point start_ = Clock::now();
    Clock::time_point last_ = start_;
    bool shown_ = false;
};

}  // namespace

void render_passes(std::int32_t passes) {
    const std::int32_t rows = state.img_height;
    Progress progress(static_cast<std::int64_t>(passes) * rows);
    state.row = 0;
    std::int64_t done = 0;
    for (std::int32_t pass = 0; pass < passes; ++pass) {
        for (std::int32_t r = 0; r < rows; ++r) {
            render_row();
            progress.update(++done);
        }
    }
    progress.finish();
}
