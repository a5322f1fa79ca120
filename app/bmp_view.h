// Showing a BMP file held in memory: the check that the file can be shown at
// all, and the memory device context, presentation space and bitmap that
// painting stretches over the picture.
//
// A viewed file may be anything a user picks. Nothing of it is used before
// the check has found its header readable and its pixel data inside it; after
// that the bitmap calls read it only within the block that holds it.
#pragma once

#include <cstdint>

#include "platform/api.h"

// Where a BMP file keeps what the viewer uses.
struct ViewedFile {
    BYTE* header = nullptr;    // file + 14: the information header, its colour table behind it
    BYTE* bits = nullptr;      // file + the pixel offset stored at 10
    std::int16_t cx = 0;       // width: its low 16 bits, as a signed value
    std::int16_t cy = 0;       // height: likewise, of its size also for a top-down file
    std::int32_t scans = 0;    // scan lines of the bitmap: its whole height
};

// True, with where its parts lie, when the size bytes at file are a BMP file
// that can be shown: an information header the bitmap calls accept, wholly
// inside the file; a pixel offset inside the file; and, for uncompressed
// bits, every scan line the header states between that offset and the end.
// The signature is not looked at. Nothing beyond the size bytes is read.
bool describe_bmp_file(BYTE* file, ULONG size, ViewedFile& out);

// The objects that show a viewed file.
struct ViewedBitmap {
    HDC hdc = 0;
    HPS hps = 0;
    HBITMAP hbm = 0;
};

// A memory device context, a presentation space on it and, selected into
// that, a bitmap made from the file's header and given its bits. False, with
// every object made released again, when the platform refuses any step.
bool make_viewed_bitmap(HAB hab, const ViewedFile& file, ViewedBitmap& out);

// Releases each object that is held, in the order presentation space, device
// context, bitmap, and leaves every handle null.
void release_viewed_bitmap(ViewedBitmap& objects);
