// Decoding bitmap information headers, their colour tables and their bits,
// in every variant that bitmap files carry: the 12-byte header of the first
// OS/2 format, the 16- to 64-byte headers of the second, the Windows headers
// of 40, 52, 56, 108 and 124 bytes; 1, 4, 8, 16, 24 and 32 bits per pel;
// uncompressed, bit fields, RLE8 and RLE4; bottom-up and top-down.
//
// Every read is bounded by the byte count the caller says is readable, and
// every write by the canvas: a damaged header is refused and damaged bits
// are decoded as far as they go, never read past.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bmp {

enum class Encoding { rgb, rle8, rle4, bitfields };

struct Format {
    std::uint32_t header_size = 0;   // cbFix
    bool os2_v1 = false;             // the 12-byte header: 16-bit sizes, 3-byte colour entries
    bool windows = false;            // a Windows header (40, 52, 56, 108, 124 bytes)
    std::int64_t width = 0;          // pels, above 0
    std::int64_t height = 0;         // scan lines, above 0
    bool top_down = false;           // stored top row first (a negative Windows height)
    int bit_count = 0;               // 1, 4, 8, 16, 24 or 32
    Encoding encoding = Encoding::rgb;
    std::uint32_t masks[3] = {};     // red, green, blue, for 16 and 32 bits per pel
    std::uint32_t colours = 0;       // colour-table entries stated, at most 256 used
    std::uint32_t colour_entry = 4;  // bytes per colour-table entry
    std::uint32_t colour_offset = 0; // where the colour table starts, from the header
    std::uint32_t image_size = 0;    // cbImage, 0 when not stated

    bool indexed() const { return bit_count <= 8; }
    // Bytes per uncompressed scan line, padded to 4.
    std::uint64_t stride() const {
        return (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bit_count) + 31) / 32 * 4;
    }
};

// Reads the information header at p, of which avail bytes may be read.
// False for a header that is refused: an unknown size, a header longer than
// avail, planes other than 1, an unknown bit count or compression, a size of
// 0, a negative width, a negative height outside the Windows headers, a
// top-down RLE image, more than max_pels pels.
constexpr std::uint64_t max_pels = std::uint64_t{1} << 28;
bool parse_header(const std::uint8_t* p, std::size_t avail, Format& out);

// The colour table of the header at p (avail bytes readable from p) as
// 0x00RRGGBB: 256 entries, of which those the table does not state, or that
// lie beyond avail, are black.
void read_palette(const std::uint8_t* p, std::size_t avail, const Format& f, std::uint32_t palette[256]);

// Where decoded pels go: width x height, bottom row first. Palette formats
// write indices when indices is set and colours through palette otherwise;
// the other formats need rgb.
struct Canvas {
    int width = 0;
    int height = 0;
    std::uint8_t* indices = nullptr;
    std::uint32_t* rgb = nullptr;
    const std::uint32_t* palette = nullptr;   // 256 entries
};

// Decodes scan lines first .. first + count - 1 (counted from the bottom) of
// an image in format f whose bits start at bits, avail bytes readable, into
// the canvas. Pels that the bits do not reach, or that fall outside the
// canvas, are left as they were. Returns the scan lines set, counting one
// set in part; 0 when none.
long decode(const Format& f, const std::uint8_t* bits, std::size_t avail, long first, long count,
            const Canvas& canvas);

}  // namespace bmp
