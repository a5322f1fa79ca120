// quorva-render: the engine and the renderer from the command line, for batch
// rendering, benchmarks and tests. It sets the state up as the program does
// (the device's colour count, the palette from a map, init_state, then the
// settings as the dialog stores them, the image as a window sizing makes it,
// the projection set-up as the dialog's OK runs it), renders whole passes on
// the threads asked for (all cores unless --threads says otherwise) and
// writes the picture as a new BMP file. The output is checked before any of
// that, so a file that cannot be made fails at once rather than after the
// render.
//
// Exit status: 0 written; 1 the image or the file could not be made; 2 a bad
// option or value.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "colour/map_names.h"
#include "colour/palette_maps.h"
#include "core/state.h"
#include "engine/projection.h"
#include "engine/render_pool.h"
#include "files/bmp_file.h"
#include "options.h"
#include "render_job.h"

namespace {

constexpr int kExitWritten = 0;
constexpr int kExitCannotWrite = 1;
constexpr int kExitBadOption = 2;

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
    state.xl = o.xl;
    state.xr = o.xr;
    state.yb = o.yb;
    state.yt = o.yt;
    state.x_span = state.xr - state.xl;
    state.y_span = state.yt - state.yb;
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
    state.x_last = static_cast<double>(width - 1);
    state.y_last = static_cast<double>(height - 1);
    return true;
}

// Why the output file could not be created, as an errno value, or 0 when it
// can be as far as can be told without making it: the name is free (nothing
// by that name, not even a dangling link) and its folder exists and lets this
// process add an entry. Nothing is created, so a failed or interrupted render
// leaves nothing behind.
int output_unwritable(const std::string& path) {
    if (path.empty()) return ENOENT;
    struct stat existing;
    if (::lstat(path.c_str(), &existing) == 0) return EEXIST;
    if (errno != ENOENT) return errno;   // e.g. a file where a folder should be
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const char* folder = parent.empty() ? "." : parent.c_str();
    // The effective ids, as the open at the end will use them.
    if (::faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) != 0) return errno;
    return 0;
}

int write_picture(const RenderOptions& o) {
    const std::vector<std::uint8_t> headers = build_bmp_headers(
        state.img_width, state.img_height, state.image_size, palette_snapshot(state.ncolors), state.ncolors);
    // The image's bytes after its rows were never written, so the buffer is
    // the pixel part as it stands.
    const FilePiece pieces[] = {{headers.data(), headers.size()},
                                {state.image.load(), static_cast<std::size_t>(state.image_size.load())}};
    int error = 0;
    if (headers.empty() || write_new_file(o.output.c_str(), pieces, &error) != 0) {
        std::fprintf(stderr, "quorva-render: cannot write %s: %s\n", o.output.c_str(),
                     std::strerror(headers.empty() ? EINVAL : error));
        return kExitCannotWrite;
    }
    return kExitWritten;
}

}  // namespace

int main(int argc, char** argv) {
    RenderOptions o;
    std::string message;
    switch (parse_render_options(argc, argv, o, message)) {
        case ParseResult::help:
            std::fputs(render_usage().c_str(), stdout);
            return kExitWritten;
        case ParseResult::error:
            std::fprintf(stderr, "quorva-render: %s\n", message.c_str());
            return kExitBadOption;
        case ParseResult::run:
            break;
    }

    // A file that cannot be made fails now, not after the render. The write
    // itself stays create-only and refuses an existing name again.
    if (const int reason = output_unwritable(o.output); reason != 0) {
        std::fprintf(stderr, "quorva-render: cannot write %s: %s\n", o.output.c_str(), std::strerror(reason));
        return kExitCannotWrite;
    }

    // The order start-up keeps: the colour count, the palette, init_state
    // (so the ceiling follows the colour count), then the settings.
    state.ncolors = o.ncolors;
    load_palette(o);
    init_state();
    apply_settings(o);
    if (!make_image(o)) {
        return kExitCannotWrite;
    }
    setup_projection();

    // One thread is the plain path, one pixel at a time. The workers run at
    // the priority of the thread that renders here, the regular class: a
    // batch render is not meant to wait for every other program.
    RenderThreads threads;
    threads.threads = o.threads;
    threads.in_flight = o.threads != 1;
    threads.worker_priority = PRTYC_REGULAR;
    configure_render_threads(threads);

    render_passes(o.passes);
    const int status = write_picture(o);
    DosFreeMem(state.image);
    state.image = nullptr;
    return status;
}
