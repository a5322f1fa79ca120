// The pass record of render_rest.cpp, as render_row feeds it (drawing thread
// only), and the stop's wake of a resting drawing thread.
#pragma once

#include <cstdint>

// At the start of row r: row 0 begins a pass and takes its inputs; any row
// but the one after the last breaks the pass.
void pass_row_begins(std::int32_t r);
// At the end of row r: `advanced` when the row moved on (no restart came),
// `wrapped` when it was the top row. A whole pass whose inputs are still the
// same finishes the picture.
void pass_row_ends(std::int32_t r, bool advanced, bool wrapped);
// The row was given up at the stop.
void pass_given_up();
// Wakes a drawing thread in render_rest (after the stop is set).
void render_wake_for_stop();
