// Showing a viewed BMP file: the memory device context, presentation space
// and bitmap that painting stretches over the picture, made from a file that
// files/bmp_read.h has read and checked.
#pragma once

#include "files/bmp_read.h"
#include "platform/api.h"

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
