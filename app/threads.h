// The drawing thread and the sleeper thread, the gates that hold the worker
// threads back until the first sizing has made the image, and the drawing
// thread's stop.
#pragma once

#include "platform/api.h"

// The drawing thread's private stop message.
constexpr ULONG kStopDrawing = 4097;

// Drawing thread entry: at idle priority, renders row after row until its
// queue delivers kStopDrawing, which it looks at between rows. While rows
// arrive it asks for a repaint at most about 30 times a second and at once
// at the end of each pass, except in Display/Orbits; once the picture is
// finished (render_resting) it computes nothing until a change wakes it.
void drawing_thread(ULONG);
// Before the drawing thread is made: no stop left over from an earlier one.
void prepare_drawing_stop();
// The stop of the drawing thread, from the thread that closes the window:
// the row in progress ends within a bounded number of iterations, unstored
// (render_stop), and the drawing thread and the row pool's workers leave the
// idle class, so that they end promptly however busy the machine is. The
// stop message still has to be posted; the thread ends when it sees it.
void stop_drawing();
// Sleeper thread entry: every 3000 ms invalidates the client window. Never ends.
void sleeper_thread(ULONG);

// Waits until the gate is open and leaves it open.
void pass_gate(HMTX gate);
// Releases each of the three gates that the main thread (thread 1) still
// holds: the first call opens them, later ones find nothing to do.
void open_gates();
