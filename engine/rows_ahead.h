// The row pool's rows in flight: opening a row, starting the next rows
// ahead, taking one up when render_row reaches it, closing them when
// something else comes, and settling a closed row before its place in the
// ring is used again. Drawing thread only, under the pool's lock. Internal
// to the engine (render_pool.cpp).
//
// Started ahead: once every chunk of a row is claimed, the threads that run
// out of work would wait for the row's last points and the drawing thread's
// last stores. Instead the drawing thread opens the row the next render_row
// will most likely compute (the next row, unless a restart came), when the
// state already holds that row's set-up values (only the row and its y
// differ) and orbits are off; once that one is claimed too, the row after
// it, and so on, up to kRing rows in flight. So a slow chunk (points inside
// the set, or a thread the system has set aside for a while) holds up only
// the stores, not the other threads. Its points are computed and planned
// from a snapshot of every setting a point reads (PixelInputs), never from
// the state, so they may go on while the drawing thread is outside
// render_row without racing anything it or another thread does there. The next render_row
// adopts the row, points published and all, when its set-up and the settings
// are the same bit for bit as the snapshot: those points are then exactly
// what the row computes; from then on its points read the state as any
// row's do. Otherwise every row started ahead is closed and their claimed
// points run out into slots nobody reads until they have. Rows in flight
// have consecutive generations, so jobs and slots form a ring indexed by
// the tag's low bits.
#pragma once

#include <cstdint>

#include "engine/render_pixels.h"
#include "engine/render_pool_internal.h"

namespace row_pool {

// Waits until every chunk claimed from the closed row at this place in the
// ring is published: then its job and buffers are free.
void settle(Pool& p, std::uint32_t place);
void settle_all(Pool& p);

// Closes every row started ahead: the one open for claims stops being
// claimed from, and the claimed points of all of them are left to run out.
void close_ahead(Pool& p);

// The stop: the row `tag` and the rows started ahead are closed, and once
// every point claimed from them has ended the pool is as between rows.
void give_up_rows(Pool& p, std::uint32_t tag);

// Writes the job of a new row and opens it for claims in place of the row
// open before, which is closed or claimed whole; returns its tag, or 0 when
// it could not be opened now. The row reads the state (live) or the snapshot
// `inputs`.
std::uint32_t open_row(Pool& p, const RowSetup& row, bool live, const PixelInputs* inputs, bool rows_open);

// Opens the row the next render_row will most likely compute (or the one
// after the rows already started ahead), from a snapshot; false when none
// was opened.
bool start_ahead(Pool& p, const RowSetup& row);

// When the first row started ahead is `row` under the same settings: takes
// it up, applies the row's set-up and returns its tag (with_workers: wakes
// the workers if the row is still open for claims). Else 0, nothing done.
std::uint32_t take_up_ahead(Pool& p, const RowSetup& row, bool with_workers);

}  // namespace row_pool
