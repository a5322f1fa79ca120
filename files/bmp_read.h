// Reading a BMP file to view it: where its parts lie, the check that it can
// be shown at all, how far it is read, and the read itself.
//
// A viewed file may be anything a user picks, of any size. Its headers are
// read and checked first; only a file that passes is read further, and only
// as far as its picture can reach. Nothing of it is used before the check has
// found its header readable and its pixel data inside it; after that the
// bitmap calls read it only within the block that holds it.
#pragma once

#include <cstdint>

#include "platform/api.h"

// The fields of a BMP file's headers that say where its parts lie, as they
// are stored, nothing checked: the pixel offset at 10, and the 32-bit width
// and height at 18 and 22 of a 16- to 124-byte information header. A field
// that does not lie wholly within the size bytes at file reads as 0.
struct BmpStatedFields {
    ULONG bits_offset = 0;
    ULONG width = 0;
    ULONG height = 0;
};
BmpStatedFields bmp_stated_fields(const BYTE* file, ULONG size);

// The low 16 bits of a size, read as a signed value: the part of a picture
// the viewer stretches is that many pels wide or high.
std::int16_t bmp_low_16(std::int32_t v);

// Where a BMP file keeps what the viewer uses.
struct ViewedFile {
    BYTE* header = nullptr;    // file + 14: the information header, its colour table behind it
    BYTE* bits = nullptr;      // file + the pixel offset stored at 10
    std::int16_t cx = 0;       // width: its low 16 bits, as a signed value
    std::int16_t cy = 0;       // height: likewise, of its size also for a top-down file
    std::int32_t scans = 0;    // scan lines of the bitmap: its whole height
    bool compressed = false;   // run-length bits, which end where their codes say
};

// True, with where its parts lie, when the size bytes at file are a BMP file
// that can be shown: an information header the bitmap calls accept, wholly
// inside the file; a pixel offset inside the file; and, for uncompressed
// bits, every scan line the header states between that offset and the end.
// The signature is not looked at. Nothing beyond the size bytes is read.
bool describe_bmp_file(BYTE* file, ULONG size, ViewedFile& out);

// The first bytes of a file that hold all of it that the check and the
// bitmap calls read ahead of the pixel data: the 14-byte file header, the
// longest information header (124 bytes), the bit-field masks that may
// follow a 40-byte one (16) and a colour table of 256 four-byte entries.
constexpr ULONG kBmpHeadBytes = 14 + 124 + 16 + 256 * 4;

// How many bytes from its start the viewer reads of a file of file_size
// bytes whose first head_bytes are at head (all of them up to kBmpHeadBytes,
// or the whole file when it is shorter). 0 when describe_bmp_file refuses the
// file, which these bytes and the size decide. Otherwise at most file_size,
// at least the head, and:
//  - uncompressed bits: up to the end of the scan lines the header states,
//    counted from the pixel offset (or from the information header, which
//    the bitmap calls take to be followed by them, when the offset lies
//    before it). Nothing after them is read by the bitmap calls.
//  - run-length bits: kRleBytesPerPel for every pel, kRleBytesPerLine for
//    every scan line and 2 for the end-of-bitmap code, from the pixel
//    offset. Each code that moves on to a pel of the picture takes at most
//    4 bytes a pel (a run of one pel and an absolute run take at most 2, a
//    delta of one pel 4), and each that moves to the next scan line at most
//    4 (an end of line takes 2, a delta of one line 4). Only a stream padded
//    with codes that move nowhere, or past the picture's edge, reaches
//    beyond; it is cut there.
constexpr std::uint64_t kRleBytesPerPel = 4;
constexpr std::uint64_t kRleBytesPerLine = 4;
ULONG bmp_view_extent(const BYTE* head, ULONG head_bytes, ULONG file_size);

// Opens the file of that name for viewing (read only, others may read it
// too, so a read-only file views and one another program is writing does
// not), reads its head first (kBmpHeadBytes at most, into no block), then,
// when bmp_view_extent accepts it, a DosAllocMem block of that extent holding
// the file up to there, and closes it. Returns the block, with out describing
// it as describe_bmp_file does; null with nothing left allocated or open when
// the file cannot be opened, its size cannot be asked, it is empty, a read
// fails or delivers nothing, or it cannot be shown. A file that shrank since
// its size was asked is checked as far as it was read; the rest of the block
// stays 0.
BYTE* read_viewed_file(const char* name, ViewedFile& out);
