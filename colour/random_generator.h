// The program's one pseudo-random generator, which only the random palette
// draws from.
//
// It starts from state 1 in every run and is never reseeded, so a run's
// sequence of random palettes is the same every time the program starts.
#pragma once

#include <cstdint>

// One draw: advances the state (state * 1103515245 + 12345, modulo 2^32) and
// returns bits 16-30 of the new state, a value from 0 to 32767.
std::uint32_t random_draw();

// Puts the generator back to its start state. For tests only: the program
// itself never calls it.
void reset_random_generator();
