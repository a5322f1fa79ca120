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
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/api/gpi.h"
#include "platform/gpi/gpi_internal.h"

using namespace gpi;

namespace {

// Source positions for the visible target positions lo .. hi of the target
// range t1 .. t2, from the source range starting at s1 of sw pels (scaled)
// or unscaled. Both mappings never decrease, so the positions that fall
// inside the source's 0 .. limit - 1 are one run: lo and hi are narrowed to
// it (lo > hi when there is none) and out holds its source positions.
void map_axis(std::int64_t t1, std::int64_t t2, std::int64_t s1, std::int64_t sw, bool scaled,
              std::int64_t& lo, std::int64_t& hi, std::int64_t limit, std::vector<std::int64_t>& out) {
    out.clear();
    const std::int64_t tw = t2 - t1 + 1;
    std::int64_t first = hi + 1, last = hi;
    for (std::int64_t t = lo; t <= hi; ++t) {
        std::int64_t s;
        if (scaled) {
            // (t - t1 + 0.5) * sw / tw, exactly, in integers.
            const __int128 num = static_cast<__int128>(2 * (t - t1) + 1) * sw;
            s = s1 + static_cast<std::int64_t>(num / (2 * static_cast<__int128>(tw)));
        } else {
            s = s1 + (t - t1);
        }
        if (s < 0) continue;
        if (s >= limit) {
            last = t - 1;
            break;
        }
        if (first > hi) first = t;
        out.push_back(s);
    }
    lo = first;
    hi = std::min(hi, last);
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

// Writes n pixels from consecutive source pels. Stores bound this loop, so
// 32-bit pixels go out two to a 64-bit store.
template <class Pixel, class FromSource>
void copy_run(Pixel* out, std::size_t from, std::size_t n, FromSource& from_source) {
    std::size_t i = 0;
    if constexpr (std::is_same_v<Pixel, std::uint32_t> && std::endian::native == std::endian::little) {
        for (; i + 2 <= n; i += 2) {
            const std::uint64_t two = static_cast<std::uint64_t>(from_source(from + i)) |
                                      static_cast<std::uint64_t>(from_source(from + i + 1)) << 32;
            std::memcpy(out + i, &two, sizeof two);
        }
    }
    for (; i < n; ++i) out[i] = from_source(from + i);
}

// Runs the blit into a width x height grid of Pixel. from_source(i) turns
// the source pel at linear index i (row * source_width + column) into a
// pixel value; it is called once per pel drawn, in loops free of tests.
template <class Pixel, class FromSource>
void blit_into(Pixel* pixels, int width, int height, std::uint32_t ones, const Geometry& g, Op op,
               int source_width, int source_height, FromSource from_source) {
    std::int64_t x_lo = std::max<std::int64_t>(g.tx1, 0), x_hi = std::min<std::int64_t>(g.tx2, width - 1);
    std::int64_t y_lo = std::max<std::int64_t>(g.ty1, 0), y_hi = std::min<std::int64_t>(g.ty2, height - 1);
    if (x_lo > x_hi || y_lo > y_hi) return;
    if (!needs_source(op)) {
        for (std::int64_t y = y_lo; y <= y_hi; ++y) {
            Pixel* row = pixels + static_cast<std::size_t>(y) * width;
            for (std::int64_t x = x_lo; x <= x_hi; ++x) {
                Pixel& p = row[x];
                p = static_cast<Pixel>(op == Op::zero ? 0 : op == Op::one ? ones : (p ^ ones));
            }
        }
        return;
    }
    std::vector<std::int64_t> xs, ys;
    map_axis(g.tx1, g.tx2, g.sx1, g.sw, g.scaled, x_lo, x_hi, source_width, xs);
    map_axis(g.ty1, g.ty2, g.sy1, g.sh, g.scaled, y_lo, y_hi, source_height, ys);
    if (x_lo > x_hi || y_lo > y_hi) return;
    const std::size_t n = xs.size();
    for (std::int64_t y = y_lo; y <= y_hi; ++y) {
        Pixel* row = pixels + static_cast<std::size_t>(y) * width + x_lo;
        const std::size_t base = static_cast<std::size_t>(ys[static_cast<std::size_t>(y - y_lo)]) * source_width;
        if (!g.scaled && op == Op::copy) {
            // The window's paint: one run of consecutive source pels.
            copy_run(row, base + static_cast<std::size_t>(xs[0]), n, from_source);
        } else if (op == Op::copy) {
            for (std::size_t i = 0; i < n; ++i) row[i] = from_source(base + static_cast<std::size_t>(xs[i]));
        } else {
            for (std::size_t i = 0; i < n; ++i)
                row[i] = static_cast<Pixel>(row[i] ^ from_source(base + static_cast<std::size_t>(xs[i])));
        }
    }
}

// Calls blit with the function that reads a bitmap's pels as colours.
template <class Blit>
void with_colours(const Bitmap* bm, Blit blit) {
    if (bm != nullptr && bm->indexed) {
        const std::uint8_t* indices = bm->indices.data();
        const std::uint32_t* palette = bm->palette.data();
        blit([=](std::size_t i) { return palette[indices[i]]; });
    } else {
        const std::uint32_t* rgb = bm != nullptr ? bm->rgb.data() : nullptr;
        blit([=](std::size_t i) { return rgb[i]; });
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
            with_colours(bm, [&](auto colour) {
                blit_into(s.pixels.data(), s.width, s.height, 0xFFFFFFu, g, op, bm ? bm->width : 0,
                          bm ? bm->height : 0, colour);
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
    if (dst.indexed && bm != nullptr && bm->indexed) {
        const std::uint8_t* indices = bm->indices.data();
        blit_into(dst.indices.data(), dst.width, dst.height, 0xFFu, g, op, sw, sh,
                  [=](std::size_t i) { return indices[i]; });
    } else if (dst.indexed) {
        const std::uint32_t* rgb = bm != nullptr ? bm->rgb.data() : nullptr;
        blit_into(dst.indices.data(), dst.width, dst.height, 0xFFu, g, op, sw, sh,
                  [&](std::size_t i) { return nearest_index(dst.palette, rgb[i]); });
    } else {
        with_colours(bm, [&](auto colour) {
            blit_into(dst.rgb.data(), dst.width, dst.height, 0xFFFFFFu, g, op, sw, sh, colour);
        });
    }
    return GPI_OK;
}
