// The off-screen image and painting: the image buffer and the memory bitmap
// follow the client's size, and every paint shows the image through the
// palette (or a viewed BMP, or black in Orbits mode) with the zoom box on top.
#pragma once

#include "platform/api.h"

// WM_SIZE: new width and height in the low and high 16 bits of mp2. Replaces
// the image by an all-zero one of the size rounded up to multiples of 8 and
// the bitmap by one of that size; the first sizing also opens the gates.
MRESULT size_client(MPARAM mp2);
// WM_PAINT: the whole picture, whatever part of the window needs it.
MRESULT paint_client(HWND client);
// Copies the palette into the colour table of the bitmap record.
void fill_colour_table();
// The zoom box's outline in inverting mix on hps; drawn twice it leaves no trace.
void draw_inverted_box(HPS hps, POINTL anchor, POINTL corner);
