// Running the renderer over the whole image, with a progress line.
//
// The state record is already set up (parameters, image, projection); this
// only drives render_row, as the drawing thread does, for whole passes.
#pragma once

#include <cstdint>

// Renders `passes` whole passes of the image from row 0 through render_row.
// While that takes longer than a second and stderr is a terminal, a progress
// line (rows done, percent) is kept up to date on stderr and ended at the end.
void render_passes(std::int32_t passes);
