// quorva-render's job on the state: set up from the options as the program
// sets itself up, rendered in whole passes as the drawing thread renders, and
// the picture's file headers. main.cpp checks the output, runs the job and
// writes the file; the identity test runs the same job.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render_pool.h"
#include "options.h"

// The threads the options ask for: all cores unless --threads says otherwise;
// every thread, a single one too, with several points in flight. The workers run at the
// regular class: a batch render is not meant to wait for every other program.
RenderThreads render_threads(const RenderOptions& o);

// Sets the state up from the options in the order start-up keeps (the colour
// count, the palette from the map, init_state, then the settings as the
// dialog's OK stores them), makes the image as a window sizing makes it, runs
// the projection set-up as the dialog's OK runs it, takes `threads` and
// renders o.passes whole passes from row 0 through render_row. While that
// takes longer than a second and stderr is a terminal, a progress line (rows
// done, percent) is kept up to date on stderr and ended at the end. A map that cannot be read leaves a random
// palette and a warning on stderr. Returns false, with a message on stderr,
// when the image's memory cannot be had; nothing is rendered then.
bool render_picture(const RenderOptions& o, const RenderThreads& threads);

// The BMP file headers of the image as it stands, with the palette's first
// ncolors entries; empty when the image cannot be described.
std::vector<std::uint8_t> picture_headers();

// Frees the image render_picture made; the state then holds none.
void release_picture();
