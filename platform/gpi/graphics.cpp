// Device contexts, presentation spaces, logical colour tables, mixes, the
// current position, boxes, pels and filled rectangles.
//
// A window's space draws on the window's surface under the surface's lock
// and tells the surface it changed afterwards, without any lock held; a
// memory space draws on the bitmap selected into it. Every pixel drawn is
// clipped to what it is drawn on, so points, boxes and rectangles anywhere
// in the 32-bit plane are safe.
#include <algorithm>
#include <array>
#include <iterator>
#include <cstdint>

#include "platform/api/gpi.h"
#include "platform/api/win.h"
#include "platform/faults.h"
#include "platform/gpi/gpi_internal.h"

namespace gpi {

// Implements the OS/2 device context, presentation space and drawing calls over three handle
// tables. A space is a memory space when its graphics pointer is null, and that one test decides
// where its colour table and its pixels come from. Drawing calls have take_pen copy the target,
// colour, mix and position out of the space under its lock, then let draw_spans clip and write
// with that lock already released. The setters therefore affect later calls only, while shared
// pointers in the copy keep a target alive if its space is destroyed midway.
HandleTable<DeviceContext>& dcs() {
    static HandleTable<DeviceContext> table(HandleKind::dc);
    return table;
}
HandleTable<PresentationSpace>& spaces() {
    static HandleTable<PresentationSpace> table(HandleKind::ps);
    return table;
}
HandleTable<Bitmap>& bitmaps() {
    static HandleTable<Bitmap> table(HandleKind::bitmap);
    return table;
}

// Built once, on the first call, and shared read-only afterwards. GpiCreateLogColorTable copies it
// whole into 256-entry tables, so its length has to stay 256.
const std::vector<LONG>& default_colour_table() {
    static const std::vector<LONG> table = [] {
        // The sixteen classic colours first, then a 6x6x6 cube, then greys.
        static constexpr LONG base[] = {
            0xFFFFFF, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0x000000,
            0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000, 0xCCCCCC,
        };
        std::vector<LONG> t(std::begin(base), std::end(base));
        // Six levels per channel in steps of 51 run from 0 to 255 exactly. Blue varies fastest, so
        // r, g, b lands at 16 + 36r + 6g + b; 5, 0, 0 is entry 196, pure red.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) t.push_back((r * 51) << 16 | (g * 51) << 8 | (b * 51));
        // 16 + 216 entries are taken, which leaves 24 greys. Dividing by greys + 1 keeps them
        // strictly between black and white, which the cube already holds: the first is 255 / 25 =
        // 10, the last 24 * 255 / 25 = 244.
        const int greys = 256 - static_cast<int>(t.size());
        for (int i = 0; i < greys; ++i) {
            const LONG v = (i + 1) * 255 / (greys + 1);
            t.push_back(v << 16 | v << 8 | v);
        }
        return t;
    }();
    return table;
}

// The special values are tested before the clamp, which would otherwise turn a negative one into
// entry 0. An empty table gives black for everything but CLR_WHITE, so table is not read when
// count is 0. The top byte is masked off to keep the result 0x00RRGGBB.
std::uint32_t resolve_colour(const LONG* table, LONG count, LONG colour) {
    if (colour == CLR_WHITE) return 0xFFFFFF;
    if (colour == CLR_BLACK || count <= 0) return 0;
    if (colour == CLR_DEFAULT) colour = CLR_NEUTRAL;   // the default foreground
    if (colour < 0) colour = 0;
    if (colour >= count) colour = count - 1;
    return static_cast<std::uint32_t>(table[colour]) & 0xFFFFFFu;
}

// A non-null result does not promise something to draw on: a memory space with no bitmap selected
// comes back with both target pointers null, and callers have to test for that.
std::shared_ptr<PresentationSpace> target_of(HPS hps, Target& target) {
    auto ps = spaces().get(hps);
    if (!ps) return nullptr;
    std::lock_guard<std::mutex> g(ps->lock);
    target.graphics = ps->graphics;
    target.bitmap = ps->graphics ? nullptr : ps->bitmap;
    return ps;
}

// Takes the smallest squared distance over the three channels, at most 3 * 255 * 255 = 195075,
// which fits a 32-bit long. The comparison is strict, so of equally near entries the lowest index
// wins, and an exact match ends the search.
std::uint8_t nearest_index(const std::array<std::uint32_t, 256>& palette, std::uint32_t rgb) {
    int best = 0;
    long best_distance = -1;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t p = palette[i];
        const long dr = static_cast<long>((p >> 16) & 0xFF) - static_cast<long>((rgb >> 16) & 0xFF);
        const long dg = static_cast<long>((p >> 8) & 0xFF) - static_cast<long>((rgb >> 8) & 0xFF);
        const long db = static_cast<long>(p & 0xFF) - static_cast<long>(rgb & 0xFF);
        const long d = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || d < best_distance) {
            best = i;
            best_distance = d;
            if (d == 0) break;
        }
    }
    return static_cast<std::uint8_t>(best);
}

}  // namespace gpi

using namespace gpi;

namespace {

// What a call draws on and the colour it draws in, read under the space's lock.
struct Pen {
    Target target;
    std::uint32_t colour = 0;   // RGB on a window, a palette index on an indexed bitmap
    LONG mix = FM_OVERPAINT;
    POINTL position;
};

std::uint8_t index_of(LONG colour) {
    // A memory bitmap's pixels are indices: an index draws as itself; black and
    // white take the ends of the range.
    if (colour == CLR_WHITE) return 255;
    if (colour == CLR_BLACK || colour < 0) return 0;
    // Clamping comes before the narrowing cast; without it 256 would wrap round to index 0 instead
    // of stopping at 255.
    return static_cast<std::uint8_t>(std::min<LONG>(colour, 255));
}

// Fails for an unknown handle and for a memory space without a bitmap, so after true exactly one
// of the two target pointers is set and callers need not check again. The stored colour is
// resolved here, at drawing time, so a table changed after GpiSetColor still changes what is
// drawn.
bool take_pen(HPS hps, LONG colour_override, bool use_override, Pen& pen) {
    auto ps = spaces().get(hps);
    if (!ps) return false;
    std::lock_guard<std::mutex> g(ps->lock);
    const LONG colour = use_override ? colour_override : ps->attrs.colour;
    pen.mix = ps->attrs.mix;
    pen.position = ps->attrs.position;
    if (ps->graphics) {
        pen.target.graphics = ps->graphics;
        // The table lock is taken inside the space lock, the order GpiCreateLogColorTable and
        // GpiQueryLogColorTable also use; reversing it in one place could deadlock.
        std::lock_guard<std::mutex> t(ps->graphics->table_lock);
        pen.colour = resolve_colour(ps->graphics->colour_table, ps->graphics->colour_count, colour);
    } else {
        pen.target.bitmap = ps->bitmap;
        if (!pen.target.bitmap) return false;
        if (pen.target.bitmap->indexed)
            pen.colour = index_of(colour);
        else
            pen.colour = resolve_colour(ps->table.data(), static_cast<LONG>(ps->table.size()), colour);
    }
    return true;
}

// all_ones limits an inversion to the bits a pel uses: index 0x0F becomes 0xF0 with 0xFF, and an
// RGB pel keeps its top byte zero with 0xFFFFFF. Inverting twice, or applying FM_XOR twice with
// one colour, restores the pel.
template <class Pixel>
inline void apply(Pixel& p, std::uint32_t colour, LONG mix, std::uint32_t all_ones) {
    switch (mix) {
    case FM_INVERT: p = static_cast<Pixel>(p ^ all_ones); break;
    case FM_XOR: p = static_cast<Pixel>(p ^ colour); break;
    case FM_OR: p = static_cast<Pixel>(p | colour); break;
    case FM_LEAVEALONE: break;
    default: p = static_cast<Pixel>(colour); break;
    }
}

// Draws the pixels of the spans that spans(sink, height) hands to its sink,
// clipped to the target's size. Spans are (x1, x2, y) inclusive, in any
// 64-bit range; height lets a caller skip rows that cannot be inside.
template <class Spans>
void draw_spans(const Pen& pen, Spans spans) {
    // Generic over the pixel container, so one clipping routine serves 32-bit surfaces, 8-bit
    // indices and RGB bitmaps. It runs with the target's lock held, hence a spans callback must
    // not take that lock itself.
    auto run = [&](auto& pixels, int width, int height, std::uint32_t ones) {
        auto sink = [&](std::int64_t x1, std::int64_t x2, std::int64_t y) {
            if (y < 0 || y >= height) return;
            if (x1 > x2) std::swap(x1, x2);
            // Clipping happens in 64 bits before a pel is addressed. On a target 100 wide, a span
            // from -5 to 300 becomes 0 to 99; one wholly outside, such as 150 to 160, becomes 150
            // to 99 and the loop does not run.
            x1 = std::max<std::int64_t>(x1, 0);
            x2 = std::min<std::int64_t>(x2, width - 1);
            auto* row = pixels.data() + static_cast<std::size_t>(y) * width;
            for (std::int64_t x = x1; x <= x2; ++x) apply(row[x], pen.colour, pen.mix, ones);
        };
        spans(sink, static_cast<std::int64_t>(height));
    };
    if (pen.target.graphics) {
        Surface& s = pen.target.graphics->surface;
        {
            std::lock_guard<std::mutex> g(s.lock);
            run(s.pixels, s.width, s.height, 0xFFFFFFu);
        }
        // The inner block has ended, so the surface lock is free: a listener may read the surface
        // through pel(), which takes that same non-recursive mutex. The call is made even when
        // clipping left nothing to draw.
        s.changed();
    } else if (auto& bm = pen.target.bitmap) {
        std::lock_guard<std::mutex> g(bm->lock);
        if (bm->indexed)
            run(bm->indices, bm->width, bm->height, 0xFFu);
        else
            run(bm->rgb, bm->width, bm->height, 0xFFFFFFu);
    }
}

}  // namespace

// ---- Device contexts --------------------------------------------------------

HDC DevOpenDC(HAB, LONG lType, PCSZ, LONG, PDEVOPENDATA, HDC) {
    if (platform_take_fault("DevOpenDC")) return 0;
    if (lType != OD_MEMORY && lType != OD_INFO) return 0;
    auto dc = std::make_shared<DeviceContext>();
    dc->type = lType;
    return dcs().add(std::move(dc));
}

BOOL DevCloseDC(HDC hdc) {
    return dcs().remove(hdc) ? TRUE : FALSE;
}

BOOL DevQueryCaps(HDC hdc, LONG lStart, LONG lCount, PLONG alArray) {
    if (!dcs().get(hdc) || lStart < 0 || lCount < 0 || (lCount > 0 && !alArray)) return FALSE;
    // family, io caps, technology, driver version, width, height (pels),
    // width and height (characters), character sizes, vertical resolution,
    // colours, planes, bits per pel, colour table entries.
    static constexpr LONG caps[] = {5, 2, 1, 0x100, 1024, 768, 128, 48, 8, 16, 3780, 256, 1, 8, 256};
    for (LONG i = 0; i < lCount; ++i) {
        // The sum is widened because lStart + i can pass the 32-bit limit. Positions beyond the 15
        // known values read as 0: start 13, count 4 gives 8, 256, 0, 0.
        const std::int64_t k = static_cast<std::int64_t>(lStart) + i;
        alArray[i] = k < static_cast<std::int64_t>(std::size(caps)) ? caps[k] : 0;
    }
    return TRUE;
}

// ---- Presentation spaces ----------------------------------------------------

HPS GpiCreatePS(HAB, HDC hdc, PSIZEL, ULONG) {
    // The device context has to be open at this moment only; the space keeps the handle value, not
    // a reference to the context.
    if (platform_take_fault("GpiCreatePS")) return 0;
    if (!dcs().get(hdc)) return 0;
    auto ps = std::make_shared<PresentationSpace>();
    ps->hdc = hdc;
    ps->table = default_colour_table();
    return spaces().add(std::move(ps));
}

BOOL GpiDestroyPS(HPS hps) {
    auto ps = spaces().remove(hps);
    if (!ps) return FALSE;
    // The handle is gone first, so new calls cannot find the space; taking the lock then waits for
    // a call still inside it.
    std::lock_guard<std::mutex> g(ps->lock);
    ps->bitmap.reset();   // the bitmap is deselected; it lives on under its handle
    ps->selected = 0;
    return TRUE;
}

// Saves colour, mix and position, not the colour table or the selected bitmap. The result is the
// new depth, counted from 1, which leaves 0 free to mean failure.
LONG GpiSavePS(HPS hps) {
    auto ps = spaces().get(hps);
    if (!ps) return 0;
    std::lock_guard<std::mutex> g(ps->lock);
    ps->saved.push_back(ps->attrs);
    return static_cast<LONG>(ps->saved.size());
}

BOOL GpiRestorePS(HPS hps, LONG lPSid) {
    auto ps = spaces().get(hps);
    if (!ps) return FALSE;
    std::lock_guard<std::mutex> g(ps->lock);
    const LONG depth = static_cast<LONG>(ps->saved.size());
    // A negative id counts back from the last level saved; a positive one names it.
    const LONG level = lPSid < 0 ? depth + 1 + lPSid : lPSid;
    if (level < 1 || level > depth) return FALSE;
    ps->attrs = ps->saved[level - 1];
    // The restored level is discarded along with those above it. With three levels saved, -1
    // restores level 3 and leaves two, while 1 restores the first and leaves none; an id of 0 is
    // refused.
    ps->saved.resize(level - 1);
    return TRUE;
}

// ---- Colours ----------------------------------------------------------------

LONG GpiQueryLogColorTable(HPS hps, ULONG, LONG lStart, LONG lCount, PLONG alArray) {
    auto ps = spaces().get(hps);
    if (!ps || lStart < 0 || lCount < 0 || (lCount > 0 && !alArray)) return -1;
    std::lock_guard<std::mutex> g(ps->lock);
    auto copy = [&](const LONG* table, LONG count) {
        // Returns how many entries were copied, which may be fewer than asked: start 250, count 10
        // on a 256-entry table gives 6, and a start past the end gives 0. Errors give -1 instead.
        const LONG n = lStart >= count ? 0 : std::min(lCount, count - lStart);
        std::copy(table + lStart, table + lStart + n, alArray);
        return n;
    };
    if (ps->graphics) {
        std::lock_guard<std::mutex> t(ps->graphics->table_lock);
        return copy(ps->graphics->colour_table, ps->graphics->colour_count);
    }
    return copy(ps->table.data(), static_cast<LONG>(ps->table.size()));
}

BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount,
                            PLONG alTable) {
    if (platform_take_fault("GpiCreateLogColorTable")) return FALSE;
    auto ps = spaces().get(hps);
    if (!ps) return FALSE;
    constexpr LONG size = 256;
    // All argument checks come before the table is touched, so a refused call leaves it as it was.
    // LCOLF_DEFAULT ignores lCount and alTable, which is why they are not checked for it.
    if (lFormat != LCOLF_DEFAULT && lFormat != LCOLF_CONSECRGB && lFormat != LCOLF_INDRGB) return FALSE;
    if (lFormat != LCOLF_DEFAULT && (lCount < 0 || (lCount > 0 && !alTable))) return FALSE;
    if (lFormat == LCOLF_CONSECRGB &&
        (lStart < 0 || static_cast<std::int64_t>(lStart) + lCount > size))
        return FALSE;
    if (lFormat == LCOLF_INDRGB && lCount % 2 != 0) return FALSE;

    std::lock_guard<std::mutex> g(ps->lock);
    LONG* table;
    LONG* count;
    // Declared outside the branch so that a window's table stays locked until the function
    // returns, through all the writes below.
    std::unique_lock<std::mutex> t;
    LONG memory_count = static_cast<LONG>(ps->table.size());
    if (ps->graphics) {
        t = std::unique_lock<std::mutex>(ps->graphics->table_lock);
        table = ps->graphics->colour_table;
        count = &ps->graphics->colour_count;
    } else {
        ps->table.resize(size);
        table = ps->table.data();
        count = &memory_count;
    }
    const auto& def = default_colour_table();
    // The reset runs before the new entries are stored, so LCOL_RESET with a format yields the
    // defaults overlaid with the caller's colours.
    if (lFormat == LCOLF_DEFAULT || (flOptions & LCOL_RESET)) {
        std::copy(def.begin(), def.end(), table);
        *count = size;
    }
    if (lFormat == LCOLF_CONSECRGB) {
        for (LONG i = 0; i < lCount; ++i) table[lStart + i] = alTable[i] & 0xFFFFFF;
        *count = std::max(*count, lStart + lCount);
    } else if (lFormat == LCOLF_INDRGB) {
        // lCount counts LONGs, two to a pair of index and colour. A pair with an index outside the
        // table is skipped, not refused: 300, 0xFF, 5, 0x00FF00 sets entry 5 alone and still
        // succeeds.
        for (LONG i = 0; i + 1 < lCount; i += 2) {
            const LONG index = alTable[i];
            if (index < 0 || index >= size) continue;
            table[index] = alTable[i + 1] & 0xFFFFFF;
            *count = std::max(*count, index + 1);
        }
    }
    return TRUE;
}

BOOL GpiSetColor(HPS hps, LONG lColor) {
    auto ps = spaces().get(hps);
    if (!ps) return FALSE;
    std::lock_guard<std::mutex> g(ps->lock);
    ps->attrs.colour = lColor;
    return TRUE;
}

BOOL GpiQueryDeviceBitmapFormats(HPS hps, LONG lCount, PLONG alArray) {
    if (!spaces().get(hps) || lCount < 0 || (lCount > 0 && !alArray)) return FALSE;
    static constexpr LONG formats[] = {1, 8};   // planes, bits per pel
    for (LONG i = 0; i < lCount; ++i) alArray[i] = i < 2 ? formats[i] : 0;
    return TRUE;
}

// ---- Drawing ----------------------------------------------------------------

BOOL GpiSetMix(HPS hps, LONG lMixMode) {
    switch (lMixMode) {
    case FM_DEFAULT: lMixMode = FM_OVERPAINT; break;
    case FM_OR: case FM_OVERPAINT: case FM_XOR: case FM_LEAVEALONE: case FM_INVERT: break;
    default: return FALSE;
    }
    auto ps = spaces().get(hps);
    if (!ps) return FALSE;
    std::lock_guard<std::mutex> g(ps->lock);
    ps->attrs.mix = lMixMode;
    return TRUE;
}

BOOL GpiMove(HPS hps, PPOINTL pptlPoint) {
    if (!pptlPoint) return FALSE;
    auto ps = spaces().get(hps);
    if (!ps) return FALSE;
    std::lock_guard<std::mutex> g(ps->lock);
    ps->attrs.position = *pptlPoint;
    return TRUE;
}

// The box spans the current position and the given point, both corners included, and leaves the
// position unchanged. Fill and outline share one colour, so DRO_OUTLINEFILL draws the same as
// DRO_FILL.
LONG GpiBox(HPS hps, LONG lControl, PPOINTL pptlPoint, LONG, LONG) {
    if (!pptlPoint) return GPI_ERROR;
    if (lControl != DRO_OUTLINE && lControl != DRO_FILL && lControl != DRO_OUTLINEFILL) return GPI_ERROR;
    Pen pen;
    if (!take_pen(hps, 0, false, pen)) return GPI_ERROR;
    std::int64_t x1 = pen.position.x, y1 = pen.position.y;
    std::int64_t x2 = pptlPoint->x, y2 = pptlPoint->y;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (lControl != DRO_OUTLINE) {
        draw_spans(pen, [&](auto&& span, std::int64_t height) {
            // Rows are limited to the target before looping; a box covering the whole 32-bit plane
            // would otherwise step through billions of rows under the lock.
            for (std::int64_t y = std::max<std::int64_t>(y1, 0); y <= std::min(y2, height - 1); ++y)
                span(x1, x2, y);
        });
        return GPI_OK;
    }
    // The outline: every pel once, so that an inverted box drawn twice restores.
    draw_spans(pen, [&](auto&& span, std::int64_t height) {
        span(x1, x2, y1);
        // A flat box has one row only, and drawing it twice would undo itself under FM_XOR or
        // FM_INVERT. The test on x2 below does the same for a box one pel wide.
        if (y2 != y1) span(x1, x2, y2);
        if (y2 - y1 >= 2) {
            // The sides, without the corners that the rows drew.
            const std::int64_t lo = std::max<std::int64_t>(y1 + 1, 0);
            const std::int64_t hi = std::min<std::int64_t>(y2 - 1, height - 1);
            for (std::int64_t y = lo; y <= hi; ++y) {
                span(x1, x1, y);
                if (x2 != x1) span(x2, x2, y);
            }
        }
    });
    return GPI_OK;
}

LONG GpiSetPel(HPS hps, PPOINTL pptlPoint) {
    if (!pptlPoint) return GPI_ERROR;
    Pen pen;
    if (!take_pen(hps, 0, false, pen)) return GPI_ERROR;
    const POINTL p = *pptlPoint;
    draw_spans(pen, [&](auto&& span, std::int64_t) { span(p.x, p.x, p.y); });
    return GPI_OK;
}

// Uses take_pen just to find the target. A window or RGB bitmap answers with a colour, an indexed
// bitmap with the palette index; unlike GpiSetPel, a point outside is an error.
LONG GpiQueryPel(HPS hps, PPOINTL pptlPoint) {
    if (!pptlPoint) return GPI_ALTERROR;
    Pen pen;
    if (!take_pen(hps, 0, false, pen)) return GPI_ALTERROR;
    const LONG x = pptlPoint->x, y = pptlPoint->y;
    if (pen.target.graphics) {
        const Surface& s = pen.target.graphics->surface;
        std::lock_guard<std::mutex> g(s.lock);
        if (x < 0 || y < 0 || x >= s.width || y >= s.height) return GPI_ALTERROR;
        return static_cast<LONG>(s.pixels[static_cast<std::size_t>(y) * s.width + x]);
    }
    auto& bm = pen.target.bitmap;
    std::lock_guard<std::mutex> g(bm->lock);
    if (x < 0 || y < 0 || x >= bm->width || y >= bm->height) return GPI_ALTERROR;
    const std::size_t i = static_cast<std::size_t>(y) * bm->width + x;
    return bm->indexed ? bm->indices[i] : static_cast<LONG>(bm->rgb[i]);
}

BOOL WinFillRect(HPS hps, PRECTL prcl, LONG lColor) {
    if (!prcl) return FALSE;
    Pen pen;
    if (!take_pen(hps, lColor, true, pen)) return FALSE;
    pen.mix = FM_OVERPAINT;
    // A window rectangle: left and bottom inclusive, right and top exclusive.
    const std::int64_t x1 = prcl->xLeft, x2 = static_cast<std::int64_t>(prcl->xRight) - 1;
    const std::int64_t y1 = std::max<std::int64_t>(prcl->yBottom, 0);
    const std::int64_t y2 = static_cast<std::int64_t>(prcl->yTop) - 1;
    // Needed because the sink swaps reversed ends: xLeft 10 and xRight 10 give x2 = 9, which would
    // be drawn as pels 9 to 10 instead of nothing.
    if (x2 < x1) return TRUE;
    draw_spans(pen, [&](auto&& span, std::int64_t height) {
        for (std::int64_t y = y1; y <= std::min(y2, height - 1); ++y) span(x1, x2, y);
    });
    return TRUE;
}
