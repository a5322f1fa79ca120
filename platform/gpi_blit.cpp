// Bit-block transfer from a memory bitmap onto a window's surface or into
// another memory bitmap.
//
// Both corners of every rectangle are inclusive. Three points copy the
// target rectangle's pels unscaled from the source's bottom-left point on;
// four points map the source rectangle onto the target one, each target pel
// taking the nearest source pel:
//     sx = sx1 + floor((tx - tx1 + 0.5) * sw / tw),  sw = sx2 - sx1 + 1, tw = tx2 - tx1 + 1
// (the same for y). Only the pels inside both the target and the source are
// touched; any rectangle, empty, inverted or huge, is safe.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/api/gpi.h"
#include "platform/gpi_internal.h"

using namespace gpi;

namespace {

// Source positions for the visible target positions lo .. hi of the target
// range t1 .. t2, from the source range starting at s1 of sw pels (scaled)
// or unscaled; -1 marks a position outside the source's 0 .. limit - 1.
void map_axis(std::int64_t t1, std::int64_t t2, std::int64_t s1, std::int64_t sw, bool scaled,
              std::int64_t lo, std::int64_t hi, std::int64_t limit, std::vector<std::int64_t>& out) {
    out.clear();
    const std::int64_t tw = t2 - t1 + 1;
    for (std::int64_t t = lo; t <= hi; ++t) {
        std::int64_t s;
        if (scaled) {
            // (t - t1 + 0.5) * sw / tw, exactly, in integers.
            const __int128 num = static_cast<__int128>(2 * (t - t1) + 1) * sw;
            s = s1 + static_cast<std::int64_t>(num / (2 * static_cast<__int128>(tw)));
        } else {
            s = s1 + (t - t1);
        }
        out.push_back(s >= 0 && s < limit ? s : -1);
    }
}

enum class Op { copy, invert_source, invert_target, zero, one };

bool op_of(LONG rop, Op& op) {
    switch (rop) {
    case ROP_SRCCOPY: op = Op::copy; return true;
    case ROP_SRCINVERT: op = Op::invert_source; return true;
    case ROP_DSTINVERT: op = Op::invert_target; return true;
    case ROP_ZERO: op = Op::zero; return true;
    case ROP_ONE: op = Op::one; return true;
    default: return false;
    }
}

bool needs_source(Op op) { return op == Op::copy || op == Op::invert_source; }

struct Geometry {
    std::int64_t tx1, ty1, tx2, ty2;   // target, normalised
    std::int64_t sx1, sy1, sw, sh;     // source origin and extent
    bool scaled;
};

// Runs the blit into a width x height grid of Pixel, given how to turn a
// source pel into a pixel value.
template <class Pixel, class FromSource>
void blit_into(Pixel* pixels, int width, int height, std::uint32_t ones, const Geometry& g, Op op,
               int source_width, int source_height, FromSource from_source) {
    const std::int64_t x_lo = std::max<std::int64_t>(g.tx1, 0), x_hi = std::min<std::int64_t>(g.tx2, width - 1);
    const std::int64_t y_lo = std::max<std::int64_t>(g.ty1, 0), y_hi = std::min<std::int64_t>(g.ty2, height - 1);
    if (x_lo > x_hi || y_lo > y_hi) return;
    std::vector<std::int64_t> xs, ys;
    if (needs_source(op)) {
        map_axis(g.tx1, g.tx2, g.sx1, g.sw, g.scaled, x_lo, x_hi, source_width, xs);
        map_axis(g.ty1, g.ty2, g.sy1, g.sh, g.scaled, y_lo, y_hi, source_height, ys);
    }
    for (std::int64_t y = y_lo; y <= y_hi; ++y) {
        Pixel* row = pixels + static_cast<std::size_t>(y) * width;
        if (!needs_source(op)) {
            for (std::int64_t x = x_lo; x <= x_hi; ++x) {
                Pixel& p = row[x];
                p = static_cast<Pixel>(op == Op::zero ? 0 : op == Op::one ? ones : (p ^ ones));
            }
            continue;
        }
        const std::int64_t sy = ys[static_cast<std::size_t>(y - y_lo)];
        if (sy < 0) continue;
        for (std::int64_t x = x_lo; x <= x_hi; ++x) {
            const std::int64_t sx = xs[static_cast<std::size_t>(x - x_lo)];
            if (sx < 0) continue;
            const Pixel v = from_source(sx, sy);
            row[x] = op == Op::copy ? v : static_cast<Pixel>(row[x] ^ v);
        }
    }
}

}  // namespace

LONG GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG lCount, PPOINTL aptlPoints, LONG lRop, ULONG) {
    Op op;
    if (!aptlPoints || (lCount != 3 && lCount != 4) || !op_of(lRop, op)) return GPI_ERROR;
    Target target;
    if (!target_of(hpsTarget, target) || (!target.graphics && !target.bitmap)) return GPI_ERROR;
    Target source;
    if (needs_source(op) && (!target_of(hpsSource, source) || !source.bitmap)) return GPI_ERROR;

    const POINTL* p = aptlPoints;
    Geometry g{};
    g.tx1 = std::min(p[0].x, p[1].x);
    g.tx2 = std::max(p[0].x, p[1].x);
    g.ty1 = std::min(p[0].y, p[1].y);
    g.ty2 = std::max(p[0].y, p[1].y);
    g.sx1 = p[2].x;
    g.sy1 = p[2].y;
    g.scaled = lCount == 4;
    if (g.scaled) {
        g.sw = static_cast<std::int64_t>(p[3].x) - p[2].x + 1;
        g.sh = static_cast<std::int64_t>(p[3].y) - p[2].y + 1;
        if (needs_source(op) && (g.sw <= 0 || g.sh <= 0)) return GPI_OK;   // an empty source draws nothing
    }

    if (target.graphics) {
        Surface& s = target.graphics->surface;
        {
            std::unique_lock<std::mutex> source_lock;
            if (source.bitmap) source_lock = std::unique_lock<std::mutex>(source.bitmap->lock);
            std::lock_guard<std::mutex> surface_lock(s.lock);
            const Bitmap* bm = source.bitmap.get();
            blit_into(s.pixels.data(), s.width, s.height, 0xFFFFFFu, g, op, bm ? bm->width : 0,
                      bm ? bm->height : 0, [&](std::int64_t x, std::int64_t y) {
                          return bm->colour_at(static_cast<int>(x), static_cast<int>(y));
                      });
        }
        s.changed();
        return GPI_OK;
    }

    // Into a memory bitmap. A bitmap blitted onto itself reads from a copy.
    Bitmap& dst = *target.bitmap;
    std::shared_ptr<Bitmap> src = source.bitmap;
    if (src.get() == &dst) {
        auto copy = std::make_shared<Bitmap>();
        std::lock_guard<std::mutex> l(dst.lock);
        copy->width = dst.width;
        copy->height = dst.height;
        copy->indexed = dst.indexed;
        copy->palette = dst.palette;
        const std::size_t n = static_cast<std::size_t>(dst.width) * dst.height;
        if (!(copy->indexed ? copy->indices.allocate(n) : copy->rgb.allocate(n))) return GPI_ERROR;
        if (n > 0) {
            if (copy->indexed)
                std::copy(dst.indices.data(), dst.indices.data() + n, copy->indices.data());
            else
                std::copy(dst.rgb.data(), dst.rgb.data() + n, copy->rgb.data());
        }
        src = std::move(copy);
    }
    std::unique_lock<std::mutex> dst_lock(dst.lock, std::defer_lock);
    std::unique_lock<std::mutex> src_lock;
    if (src) {
        src_lock = std::unique_lock<std::mutex>(src->lock, std::defer_lock);
        std::lock(dst_lock, src_lock);
    } else {
        dst_lock.lock();
    }
    const Bitmap* bm = src.get();
    const int sw = bm ? bm->width : 0, sh = bm ? bm->height : 0;
    if (dst.indexed) {
        blit_into(dst.indices.data(), dst.width, dst.height, 0xFFu, g, op, sw, sh,
                  [&](std::int64_t x, std::int64_t y) -> std::uint8_t {
                      const std::size_t i = static_cast<std::size_t>(y) * bm->width + static_cast<std::size_t>(x);
                      return bm->indexed ? bm->indices[i] : nearest_index(dst.palette, bm->rgb[i]);
                  });
    } else {
        blit_into(dst.rgb.data(), dst.width, dst.height, 0xFFFFFFu, g, op, sw, sh,
                  [&](std::int64_t x, std::int64_t y) {
                      return bm->colour_at(static_cast<int>(x), static_cast<int>(y));
                  });
    }
    return GPI_OK;
}
