// The drawing thread and the sleeper thread, and the gates that hold the
// worker threads back until the first sizing has made the image.
#pragma once

#include "platform/api.h"

// The drawing thread's private stop message.
constexpr ULONG kStopDrawing = 4097;

// Drawing thread entry: at idle priority, renders row after row until its
// queue delivers kStopDrawing, which it sees only between rows.
void drawing_thread(ULONG);
// Sleeper thread entry: every 3000 ms invalidates the client window. Never ends.
void sleeper_thread(ULONG);

// Waits until the gate is open and leaves it open.
void pass_gate(HMTX gate);
// Releases each of the three gates that the main thread (thread 1) still
// holds: the first call opens them, later ones find nothing to do.
void open_gates();
