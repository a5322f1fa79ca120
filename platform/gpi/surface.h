// Surface: the 32-bit RGB pixels that a window shows, the truth of what it
// shows. All drawing through a window's presentation spaces changes its
// surface under the surface's lock, from whichever thread draws; a display
// copies the pixels to the screen when it is told they changed.
//
// Rows are stored bottom row first, like window coordinates (origin at the
// bottom-left, y upward); a display that counts rows from the top flips them
// once, at its edge. A pixel is 0x00RRGGBB.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/api/types.h"

struct Surface {
    mutable std::mutex lock;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;   // width * height, bottom row first
    // Called after drawing changed pixels, without the lock held, from the
    // thread that drew. The qt display asks for a repaint here.
    std::function<void()> on_change;

    // New size, every pixel black. Callers hold no lock.
    void resize(int w, int h);
    // The pixel at (x, y), or 0 outside. Takes the lock.
    std::uint32_t pel(int x, int y) const;
    void changed() const { if (on_change) on_change(); }
};

// What a window's presentation spaces share: its surface and its logical
// colour table (set by GpiCreateLogColorTable through any of its spaces,
// indexed by GpiSetColor).
struct WindowGraphics {
    Surface surface;
    std::mutex table_lock;
    LONG colour_table[256] = {};
    LONG colour_count = 0;
};

// For the window layer: presentation spaces on a window's graphics
// (WinGetPS, WinBeginPaint) and their release (WinReleasePS, WinEndPaint).
HPS gpi_create_window_ps(std::shared_ptr<WindowGraphics> graphics);
BOOL gpi_release_window_ps(HPS hps);

// For tests and tools: a stand-alone surface with a presentation space on it,
// as if it were a window's. Release it with gpi_release_window_ps.
HPS gpi_create_surface_ps(int width, int height, std::shared_ptr<WindowGraphics>* graphics_out);
