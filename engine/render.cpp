// render_row: the row set-up, the pixel loop with its three ways of storing a
// pixel (flat, height surface, sphere), and the row end.
//
// The image belongs to whoever holds the pixel exclusion: the resize swaps the
// buffer and its sizes inside it, so every store first takes the buffer and
// sizes as they are inside the exclusion and writes only inside them. The
// row's own x_last_i and y_last_i still decide what the projections may draw;
// they describe the old size when a resize came in the middle of the row.
#include "engine/render.h"

#include <cmath>
#include <cstdint>

#include "core/state.h"
#include "engine/engine.h"
#include "engine/projection.h"
#include "platform/api.h"

namespace {

// The buffer and sizes as they are while the exclusion is held.
struct LiveImage {
    BYTE* bytes;
    std::int64_t width;
    std::int64_t height;
};

LiveImage live_image() {
    return {state.image.load(), state.img_width.load(), state.img_height.load()};
}

bool inside(const LiveImage& im, std::int64_t c, std::int64_t d) {
    return im.bytes != nullptr && c >= 0 && c < im.width && d >= 0 && d < im.height;
}

void put(const LiveImage& im, std::int64_t c, std::int64_t d, BYTE value) {
    if (inside(im, c, d)) {
        im.bytes[d * im.width + c] = value;
    }
}

// Each store below gives up its pixel when the exclusion cannot be had:
// writing without it could meet a resize.
void store_flat(std::int32_t column, std::int32_t r, BYTE value) {
    if (DosEnterCritSec() != NO_ERROR) return;
    put(live_image(), column, r, value);
    DosExitCritSec();
}

// The surface keeps the first value that lands on a pixel and never touches
// the outermost rows and columns.
void store_surface(std::int64_t c, std::int64_t d, std::int32_t x_last_i, std::int32_t y_last_i,
                   BYTE value) {
    if (DosEnterCritSec() != NO_ERROR) return;
    const LiveImage im = live_image();
    if (0 < c && c < x_last_i && 0 < d && d < y_last_i && inside(im, c, d) &&
        im.bytes[d * im.width + c] == 0) {
        im.bytes[d * im.width + c] = value;
    }
    DosExitCritSec();
}

// A sphere point paints an L of up to five pixels: itself, the two above and
// the two to the right, each part under its own test. The pair tests ask only
// d + 2 > 0 and c + 2 > 0, so a point just below or left of the image still
// paints its pair inside it.
void store_sphere(std::int64_t c, std::int64_t d, std::int32_t x_last_i, std::int32_t y_last_i,
                  BYTE value) {
    if (DosEnterCritSec() != NO_ERROR) return;
    const LiveImage im = live_image();
    const bool column_in = 0 < c && c < x_last_i;
    const bool row_in = 0 < d && d < y_last_i;
    if (column_in && row_in) {
        put(im, c, d, value);
    }
    if (column_in && 0 < d + 2 && d + 2 < y_last_i) {
        put(im, c, d + 1, value);
        put(im, c, d + 2, value);
    }
    if (0 < c + 2 && c + 2 < x_last_i && row_in) {
        put(im, c + 1, d, value);
        put(im, c + 2, d, value);
    }
    DosExitCritSec();
}

}  // namespace

void render_row() {
    // ---- Row set-up
    const std::int32_t r = state.row;
    const std::int32_t x_last_i = state.img_width - 1;
    const std::int32_t y_last_i = state.img_height - 1;
    state.x_last_i = x_last_i;
    state.y_last_i = y_last_i;
    state.x_last = static_cast<double>(x_last_i);
    state.y_last = static_cast<double>(y_last_i);
    state.proj_xl = state.xl;
    state.proj_xr = state.xr;
    state.proj_yb = state.yb;
    state.proj_yt = state.yt;
    state.proj_x_span = state.proj_xr - state.proj_xl;
    state.x_span = state.xr - state.xl;
    state.y_span = state.yt - state.yb;
    if (state.spherical) {
        // Centred on 0, with the plane size per pixel of the horizontal extent.
        state.proj_y_span = state.proj_x_span * state.y_last / state.x_last;
        state.proj_yt = state.proj_y_span / 2;
        state.proj_yb = -state.proj_yt;
    } else {
        state.proj_y_span = state.proj_yt - state.proj_yb;
    }
    state.engine.close_threshold = state.proj_x_span / (2 * state.x_last);
    const double y = (r - y_last_i) * state.y_span / state.y_last + state.yt;
    state.column = 0;
    state.engine.newton_mode = state.formula == 3 ? 1 : 0;

    // ---- Pixels, left to right
    while (state.column <= x_last_i) {
        const std::int32_t column = state.column;
        const double x = column * state.x_span / state.x_last + state.xl;
        state.pixel_value = iterate_point(x, y, state.formula);
        const BYTE value = static_cast<BYTE>(state.pixel_value & 0xFF);
        const double px = column * state.proj_x_span / state.x_last + state.proj_xl;
        const double py = (r - y_last_i) * state.proj_y_span / state.y_last + state.proj_yt;

        const bool spherical = state.spherical;
        const bool three_d = state.three_d;
        if (!spherical && !three_d) {
            store_flat(column, r, value);
        } else {
            const double v = state.usepotential ? state.engine.potential
                                                : static_cast<double>(state.pixel_value);
            const bool autoscale = state.autoscale;
            if (!spherical) {
                const double h = v / state.ceiling;
                const Point3 p = rotate_point(px, py, h);  // the depth p.y is not used
                const std::int32_t c = autoscale ? bbox_column(p.x) : view_column(p.x);
                const std::int32_t d = autoscale ? bbox_row(p.z) : view_row(p.z);
                store_surface(c, d, x_last_i, y_last_i, value);
            } else {
                const double h = v / state.ceiling * state.radius / 10;
                Point3 p = sphere_point(px, py, h);
                if (three_d) {
                    p = rotate_point(p.x, p.y, p.z);
                }
                // Only the near side (Y <= 0) is drawn; NaN counts as far.
                if (!(p.y > 0.0) && !std::isnan(p.y)) {
                    const std::int32_t c = autoscale ? sphere_column(p.x) : view_column(p.x);
                    const std::int32_t d = autoscale ? sphere_row(p.z) : view_row(p.z);
                    store_sphere(c, d, x_last_i, y_last_i, value);
                }
            }
        }
        state.column = column + 1;
    }

    // ---- Row end: advance only if no one restarted meanwhile. r >= y_last_i
    // is r + 1 > y_last_i without the overflow.
    state.row.compare_and_set(r, r >= y_last_i ? 0 : r + 1);
}
