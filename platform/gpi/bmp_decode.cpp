// Bitmap headers, colour tables and bits of every variant, decoded with every
// read checked against the bytes the caller may read; see bmp_decode.h.
#include "platform/gpi/bmp_decode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "platform/little_endian.h"

namespace bmp {

namespace {

// Turns an information header into a Format, its colour table into 256 colours and its bits into
// pels on a canvas. parse_header must succeed first, since the palette reader and the decoder rely
// on the sizes, masks and offsets it has checked. decode then takes the run-length or the
// uncompressed path, and both place each scan line with a Row, whose limit clips the writes.
// Nothing is kept between calls; the buffers belong to the caller.
constexpr std::uint32_t windows_sizes[] = {40, 52, 56, 108, 124};

// Sizes 40, 52 and 56 also lie in the 16 to 64 range of the OS/2 headers, so this exact match
// decides the family: 44 counts as OS/2, which rules out top-down images and bit fields.
bool is_windows_size(std::uint32_t size) {
    return std::find(std::begin(windows_sizes), std::end(windows_sizes), size) != std::end(windows_sizes);
}

bool valid_bit_count(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

void default_masks(Format& f) {
    if (f.bit_count == 16) {
        f.masks[0] = 0x7C00; f.masks[1] = 0x03E0; f.masks[2] = 0x001F;
    } else {
        f.masks[0] = 0xFF0000; f.masks[1] = 0x00FF00; f.masks[2] = 0x0000FF;
    }
}

// One colour channel of a bit-field pel, scaled to 0..255.
struct Channel {
    int shift = 0;
    std::uint32_t max = 0;

    explicit Channel(std::uint32_t mask) {
        // A zero mask has 32 trailing zeros, and a shift by 32 would be undefined; max stays 0 and
        // the channel reads as 0.
        if (mask == 0) return;
        shift = std::countr_zero(mask);
        max = mask >> shift;
    }
    std::uint32_t operator()(std::uint32_t v, std::uint32_t mask) const {
        if (max == 0) return 0;
        const std::uint64_t c = (v & mask) >> shift;
        // Adding max / 2 rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132. The masked
        // value never exceeds max, even for a mask with gaps, so the result stays within 255; 64
        // bits keep c * 255 from overflowing for wide masks.
        return static_cast<std::uint32_t>((c * 255 + max / 2) / max);
    }
};

// Writes pels of one scan line into the canvas, clipped to it and to the image width.
struct Row {
    const Canvas* canvas;
    std::int64_t limit = 0;     // pels the row may set: min(image width, canvas width)
    std::uint8_t* indices = nullptr;
    std::uint32_t* rgb = nullptr;

    Row(const Canvas& c, const Format& f, long scan) : canvas(&c) {
        // A scan line off the canvas keeps limit 0 and null pointers, so callers may go on
        // decoding and nothing is written.
        if (scan < 0 || scan >= c.height) return;
        limit = std::min<std::int64_t>(f.width, c.width);
        const std::size_t base = static_cast<std::size_t>(scan) * static_cast<std::size_t>(c.width);
        if (c.indices) indices = c.indices + base;
        if (c.rgb) rgb = c.rgb + base;
    }
    void index(std::int64_t x, std::uint8_t v) const {
        if (x < 0 || x >= limit) return;
        if (indices)
            indices[x] = v;
        else if (rgb)
            rgb[x] = canvas->palette ? canvas->palette[v] : 0;
    }
    void colour(std::int64_t x, std::uint32_t c) const {
        if (x >= 0 && x < limit && rgb) rgb[x] = c;
    }
};

long decode_uncompressed(const Format& f, const std::uint8_t* bits, std::size_t avail, long first,
                         long count, const Canvas& canvas) {
    const std::uint64_t stride = f.stride();
    const Channel red(f.masks[0]), green(f.masks[1]), blue(f.masks[2]);
    long set = 0;
    for (long k = 0; k < count; ++k) {
        const std::uint64_t offset = static_cast<std::uint64_t>(k) * stride;
        if (offset >= avail) break;
        const std::uint64_t bytes = std::min<std::uint64_t>(stride, avail - offset);
        const std::uint8_t* src = bits + offset;
        // Top-down bits start with the highest line of the requested range: with first 0 and count
        // 10, k = 0 lands on scan 9. If the bits run out, it is the lower lines that stay unset.
        const long scan = f.top_down ? first + count - 1 - k : first + k;
        ++set;
        const Row row(canvas, f, scan);
        // Only the pels whose bytes are all there.
        const std::int64_t n = std::min<std::int64_t>(
            row.limit, static_cast<std::int64_t>(bytes * 8 / static_cast<std::uint64_t>(f.bit_count)));
        // A pel cut off by the end of the bits is dropped: 10 bytes at 24 bits give 80 / 24 = 3
        // pels, so the wider reads below stay within avail.
        switch (f.bit_count) {
        case 1:
            // The leftmost pel sits in the highest bit, so x = 0 shifts by 7.
            for (std::int64_t x = 0; x < n; ++x) row.index(x, (src[x >> 3] >> (7 - (x & 7))) & 1);
            break;
        case 4:
            for (std::int64_t x = 0; x < n; ++x) row.index(x, (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
            break;
        case 8:
            // The direct copy bypasses Row::index, which is fine because n is already capped by
            // row.limit; without an index buffer each pel goes through the palette.
            if (row.indices && n > 0)
                std::memcpy(row.indices, src, static_cast<std::size_t>(n));
            else
                for (std::int64_t x = 0; x < n; ++x) row.index(x, src[x]);
            break;
        case 16:
            for (std::int64_t x = 0; x < n; ++x) {
                const std::uint32_t v = le16(src + 2 * x);
                row.colour(x, red(v, f.masks[0]) << 16 | green(v, f.masks[1]) << 8 | blue(v, f.masks[2]));
            }
            break;
        case 24:
            for (std::int64_t x = 0; x < n; ++x) row.colour(x, le24(src + 3 * x));
            break;
        case 32:
            for (std::int64_t x = 0; x < n; ++x) {
                const std::uint32_t v = le32(src + 4 * x);
                row.colour(x, red(v, f.masks[0]) << 16 | green(v, f.masks[1]) << 8 | blue(v, f.masks[2]));
            }
            break;
        }
    }
    return set;
}

// Run-length encoded 8- or 4-bit bits: runs, end of line, end of bitmap,
// deltas and absolute runs padded to 16 bits. Pels that the runs skip stay
// as they were.
long decode_rle(const Format& f, const std::uint8_t* bits, std::size_t avail, long first, long count,
                const Canvas& canvas) {
    const bool four = f.encoding == Encoding::rle4;
    std::size_t pos = 0;
    std::int64_t x = 0;
    long y = 0;
    // A Row points at one scan line, so it must be rebuilt whenever y changes. y counts from
    // first, not from the canvas bottom.
    auto row_at = [&](long line) { return Row(canvas, f, first + line); };
    Row row = row_at(0);
    bool touched = false;
    while (y < count && pos + 2 <= avail) {
        const std::uint32_t n = bits[pos], v = bits[pos + 1];
        pos += 2;
        if (n > 0) {   // a run of n pels
            const std::int64_t end = std::min<std::int64_t>(x + n, row.limit);
            for (std::int64_t i = x; i < end; ++i)
                row.index(i, four ? ((i - x) & 1 ? v & 0xF : v >> 4) : static_cast<std::uint8_t>(v));
            // x moves by the full run even when it was clipped, so that later deltas and runs keep
            // their position.
            x += n;
            touched = true;
            continue;
        }
        if (v == 0) {          // end of line
            x = 0;
            row = row_at(++y);
        } else if (v == 1) {   // end of bitmap
            // An explicit end counts all requested lines as set, including those the runs never
            // reached.
            return count;
        } else if (v == 2) {   // delta: right and up
            if (pos + 2 > avail) break;
            x += bits[pos];
            if (bits[pos + 1] != 0) {
                // The delta may carry y past count, which ends the loop, or past the canvas, where
                // the new Row writes nothing.
                y += bits[pos + 1];
                row = row_at(y);
            }
            pos += 2;
        } else {               // an absolute run of v pels
            // Five 4-bit pels take (5 + 1) / 2 = 3 bytes, and the step at the end of this branch
            // rounds that up to 4. If fewer bytes remain, the pels they hold are still drawn
            // before decoding stops.
            const std::size_t bytes = four ? (v + 1) / 2 : v;
            const std::size_t have = std::min(bytes, avail - pos);
            const std::int64_t pels = four ? std::min<std::int64_t>(v, 2 * static_cast<std::int64_t>(have))
                                           : static_cast<std::int64_t>(have);
            for (std::int64_t i = 0; i < pels && x + i < row.limit; ++i) {
                const std::uint8_t b = bits[pos + (four ? i / 2 : i)];
                row.index(x + i, four ? (i & 1 ? b & 0xF : b >> 4) : b);
            }
            touched = true;
            if (have < bytes) break;
            x += v;
            pos += (bytes + 1) & ~std::size_t{1};
        }
    }
    if (y >= count) return count;
    // Bits that run out on line y = 2 return 3, the unfinished line included; 0 means no run was
    // read and no line was passed.
    return touched || y > 0 ? y + 1 : 0;
}

}  // namespace

bool parse_header(const std::uint8_t* p, std::size_t avail, Format& f) {
    f = Format{};
    if (!p || avail < 4) return false;
    const std::uint32_t size = le32(p);
    if (size > avail) return false;
    f.header_size = size;
    // 64 bits let the lowest 32-bit height be negated below without overflow.
    std::int64_t width = 0, height = 0;
    std::uint32_t planes = 0, compression = 0, used = 0;
    if (size == 12) {
        f.os2_v1 = true;
        width = le16(p + 4);
        height = le16(p + 6);
        planes = le16(p + 8);
        f.bit_count = static_cast<int>(le16(p + 10));
        f.colour_entry = 3;
        f.colour_offset = 12;
    } else if (size >= 16 && size <= 124 && (size <= 64 || is_windows_size(size))) {
        // The fields a shorter second-format header leaves out are 0.
        std::uint8_t h[64] = {};
        // The copy is capped at 64 bytes because the 108- and 124-byte headers are longer than h;
        // the last field read from it ends at byte 36.
        std::memcpy(h, p, std::min<std::uint32_t>(size, sizeof h));
        f.windows = is_windows_size(size);
        width = static_cast<std::int32_t>(le32(h + 4));
        height = static_cast<std::int32_t>(le32(h + 8));
        planes = le16(h + 12);
        f.bit_count = static_cast<int>(le16(h + 14));
        compression = le32(h + 16);
        f.image_size = le32(h + 20);
        used = le32(h + 32);
        f.colour_offset = size;
        // A negative height in an OS/2 header is left as it is and refused by the check for sizes
        // of 0 or less.
        if (f.windows && height < 0) {
            f.top_down = true;
            height = -height;
        }
    } else {
        return false;
    }
    if (planes != 1 || !valid_bit_count(f.bit_count)) return false;
    if (width <= 0 || height <= 0) return false;
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > max_pels) return false;
    f.width = width;
    f.height = height;

    // Compression: the first three values mean the same in both families;
    // 3 is bit fields on Windows (Huffman in the second OS/2 format, which
    // is not read) and 6 bit fields with alpha.
    switch (compression) {
    case 0: f.encoding = Encoding::rgb; break;
    case 1: f.encoding = Encoding::rle8; break;
    case 2: f.encoding = Encoding::rle4; break;
    case 3:
    case 6:
        if (!f.windows) return false;
        f.encoding = Encoding::bitfields;
        break;
    default: return false;
    }
    if (f.encoding == Encoding::rle8 && f.bit_count != 8) return false;
    if (f.encoding == Encoding::rle4 && f.bit_count != 4) return false;
    if (f.encoding == Encoding::bitfields && f.bit_count != 16 && f.bit_count != 32) return false;
    if ((f.encoding == Encoding::rle8 || f.encoding == Encoding::rle4) && f.top_down) return false;
    if (f.os2_v1 && f.bit_count != 1 && f.bit_count != 4 && f.bit_count != 8 && f.bit_count != 24)
        return false;

    default_masks(f);
    if (f.encoding == Encoding::bitfields) {
        // The masks follow a 40-byte header; the larger headers hold them.
        if (size == 40) {
            const std::uint32_t n = compression == 6 ? 4 : 3;
            // The masks lie beyond the 40 bytes already checked against avail. Three move the
            // colour table to 52, four to 56; the fourth is skipped over but not read. Headers of
            // 52 bytes and more contain all three colour masks, so they need no further check.
            if (avail < 40 + 4 * n) return false;
            f.colour_offset = 40 + 4 * n;
        }
        for (int i = 0; i < 3; ++i) f.masks[i] = le32(p + 40 + 4 * i);
    }
    f.colours = used;
    if (f.indexed()) {
        const std::uint32_t full = 1u << f.bit_count;
        // A count of 0 or one too large means the full table, 16 entries at 4 bits. Formats
        // without indices keep the stated count, which read_palette caps at 256.
        if (f.colours == 0 || f.colours > full) f.colours = full;
    }
    return true;
}

void read_palette(const std::uint8_t* p, std::size_t avail, const Format& f, std::uint32_t palette[256]) {
    std::fill(palette, palette + 256, 0u);
    if (!p) return;
    const std::uint32_t n = std::min<std::uint32_t>(f.colours, 256);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint64_t at = f.colour_offset + static_cast<std::uint64_t>(i) * f.colour_entry;
        // Only three bytes of an entry are read, so a last 4-byte entry may lack its final byte.
        // Entry 2 of a 12-byte header lies at 12 + 2 * 3 = 18.
        if (at + 3 > avail) break;
        palette[i] = le24(p + at);
    }
}

long decode(const Format& f, const std::uint8_t* bits, std::size_t avail, long first, long count,
            const Canvas& canvas) {
    if (!bits || count <= 0 || first < 0) return 0;
    // Direct colours cannot be stored as indices, so these formats are refused without an rgb
    // buffer.
    if (!f.indexed() && !canvas.rgb) return 0;
    if (f.encoding == Encoding::rle8 || f.encoding == Encoding::rle4) {
        // A stated size bounds the runs as well as the block does.
        if (f.image_size > 0) avail = std::min<std::size_t>(avail, f.image_size);
        return decode_rle(f, bits, avail, first, count, canvas);
    }
    return decode_uncompressed(f, bits, avail, first, count, canvas);
}

}  // namespace bmp
