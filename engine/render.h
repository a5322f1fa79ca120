// The scan-line renderer: one row of the picture per call.
//
// The drawing thread calls render_row for ever; each call computes every pixel
// of the row `row` with the escape-time engine, stores the results into
// `image` as a flat picture, a 3-D height surface or a sphere, and moves `row`
// on, from the top row back to row 0. The view and the switches are read as
// the row goes, so a change made on the main thread shows from the next pixel;
// the image size, the row and the view copies for the projections are taken
// once at the start of the row.
#pragma once

// Computes and stores the row `row`, then advances `row` (0 after the top
// row) unless another thread changed it meanwhile, which is kept: a restart to
// row 0 is never lost.
//
// Every test-and-store of a pixel runs inside the pixel exclusion
// (DosEnterCritSec / DosExitCritSec), never across the engine call, and stores
// only at positions inside the image as it is at that moment: a resize that
// replaces `image`, `img_width` and `img_height` inside the same exclusion can
// happen at any time during the row.
//
// The pixels are computed by the row pool (render_pool.h) on as many threads
// as configure_render_threads asks for, all cores by default, and stored by
// the calling thread in column order, so the picture is the one a single
// thread gives; one thread, or Orbits on, computes them here one at a time.
void render_row();
