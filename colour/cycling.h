// Colour cycling: while it is on, every palette entry but entry 0 drifts one
// step every 2523 ms, each channel up or down by a step of its own, turning
// near 0 and near 255.
//
//   channel  rising  falling  a rising one turns at  a falling one turns at
//   red        +3      -2           >= 252                  <= 3
//   green      +5      -4           >= 250                  <= 5
//   blue       +7      -6           >= 248                  <= 7
//
// The direction flags (state.cycle_dir_r/g/b, 0 rising, 1 falling) belong to
// palette positions, not colours: a new map or a complement keeps them.
#pragma once

#include "platform/api.h"

// One step over entries 1 .. ncolors-1: each channel first turns if it has
// reached its turning value, then moves by the step of its direction. No
// channel leaves 0-255 or carries into its neighbour. Holds the palette lock.
void cycle_step();

// The colorer thread's entry (for DosCreateThread; the argument is unused).
// Waits at the state.sem_colorer gate, then for ever: sleeps 2523 ms and, if
// state.cycling is on, makes one cycle_step. Never returns.
void colorer_thread(ULONG);
