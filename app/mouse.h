// The mouse: the zoom box (left button down, drag, up), the restart (left
// double click), the Julia pick (right button down) and the wheel.
#pragma once

#include "platform/api.h"

// Anchors the box at the pointer, captures the mouse and starts the drag.
MRESULT button1_down(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2);
// While dragging, moves the box's free corner to the pointer.
MRESULT mouse_move(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2);
// Ends the drag; a box of at least 8 pixels in either direction becomes the view.
MRESULT button1_up(HWND client, MPARAM mp1);
// Clears the image and restarts the picture at row 0 with the same view.
MRESULT button1_double_click(HWND client);
// Takes the clicked point as the Julia constant and shows that Julia set.
MRESULT button2_down(MPARAM mp1);
// WM_MOUSEWHEEL: each notch away from the user zooms in by 2 about the point
// under the pointer, each notch towards the user out by 2, so that the point
// stays under the pointer; parts of a notch add up. Answers TRUE.
MRESULT mouse_wheel(HWND client, MPARAM mp1, MPARAM mp2);
// Ends a drag without zooming: the box is erased, the capture released. False
// when no box is being dragged.
bool drop_zoom_box(HWND client);

// The outline of the rectangle with corners anchor and corner, inverted on
// the window; drawn twice it leaves the window as it was.
void xor_box(HWND hwnd, POINTL anchor, POINTL corner);
