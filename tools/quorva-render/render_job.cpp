// quorva-render's set-up of the state, its render loop and progress line,
// and the picture's headers.
#include "render_job.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "colour/map_names.h"
#include "colour/palette_maps.h"
#include "core/state.h"
#include "engine/projection.h"
#include "engine/render.h"
#include "files/bmp_file.h"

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

// The palette as start-up makes it: the map's entries, entry 0 black. A map
// given on the command line is a path like any other, not a name to look up
// among the shipped maps.
void load_palette(const RenderOptions& o) {
    std::string name = kStartupMapName;
    if (!o.map.empty()) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(o.map, ec);
        name = ec ? o.map : absolute.string();
    }
    if (load_palette_map(name.c_str(), state.palette, o.ncolors) != 0) {
        std::fprintf(stderr, "quorva-render: warning: cannot read the map %s; using a random palette\n",
                     o.map.empty() ? "default.map" : o.map.c_str());
    }
    state.palette[0] = 0;
}

// The settings dialog's fields, stored as its OK stores them.
void apply_settings(const RenderOptions& o) {
    state.formula = o.formula;
    set_view(o.xl, o.xr, o.yb, o.yt);
    state.realdx = o.realdx;
    state.imagdy = o.imagdy;
    state.click_c = Complex{o.click_re, o.click_im};
    state.maxiter = o.maxiter;
    state.bailout = o.bailout;
    state.inside = o.inside;
    state.usepotential = o.potential ? 1 : 0;
    state.three_d = o.three_d ? 1 : 0;
    state.alpha = o.alpha;
    state.beta = o.beta;
    state.phi = o.phi;
    if (o.has_ceiling) state.ceiling = o.ceiling;
    state.autoscale = o.autoscale ? 1 : 0;
    state.spherical = o.sphere ? 1 : 0;
    state.hemisphere = o.hemisphere ? 1 : 0;
    state.radius = o.radius;
}

// The image as a window sizing makes it: sides rounded up to multiples of 8,
// image_bytes of zeroed memory. The last indices are set as a row set-up
// would set them, since the projection set-up needs the image size.
bool make_image(const RenderOptions& o) {
    const auto width = static_cast<std::int16_t>((o.width + 7) / 8 * 8);
    const auto height = static_cast<std::int16_t>((o.height + 7) / 8 * 8);
    const std::int32_t size = image_bytes(width, height);
    PVOID block = nullptr;
    if (DosAllocMem(&block, static_cast<ULONG>(size), PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) {
        std::fprintf(stderr, "quorva-render: cannot allocate %d bytes for a %dx%d image\n", size, width,
                     height);
        return false;
    }
    state.img_width = width;
    state.img_height = height;
    state.image_size = size;
    state.image = static_cast<BYTE*>(block);
    state.x_last_i = width - 1;
    state.y_last_i = height - 1;
    update_last_from_image();
    return true;
}

// Whole passes of the image from row 0, as the drawing thread renders them.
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

}  // namespace

RenderThreads render_threads(const RenderOptions& o) {
    RenderThreads threads;
    threads.threads = o.threads;
    threads.in_flight = true;
    threads.worker_priority = PRTYC_REGULAR;
    return threads;
}

bool render_picture(const RenderOptions& o, const RenderThreads& threads) {
    state.ncolors = o.ncolors;
    load_palette(o);
    init_state();
    apply_settings(o);
    if (!make_image(o)) {
        return false;
    }
    setup_projection();
    configure_render_threads(threads);
    render_passes(o.passes);
    return true;
}

std::vector<std::uint8_t> picture_headers() {
    return build_bmp_headers(state.img_width, state.img_height, state.image_size,
                             palette_snapshot(state.ncolors), state.ncolors);
}

void release_picture() {
    if (BYTE* const image = state.image; image != nullptr) {
        DosFreeMem(image);
    }
    state.image = nullptr;
}
