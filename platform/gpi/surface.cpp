// Surfaces: the pixel buffers windows show, and the presentation spaces the
// window layer and tests get on them.
#include "platform/gpi/surface.h"

#include "platform/gpi/gpi_internal.h"

// Gives a surface its zeroed pixel buffer and puts spaces on shared window graphics into the
// handle table that the drawing calls use. Resizing discards the old contents and does not call
// changed(), so a caller wanting a repaint asks for it.
void Surface::resize(int w, int h) {
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    {
        std::lock_guard<std::mutex> g(lock);
        width = w;
        height = h;
        pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0u);
    }
}

std::uint32_t Surface::pel(int x, int y) const {
    std::lock_guard<std::mutex> g(lock);
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[static_cast<std::size_t>(y) * width + x];
}

HPS gpi_create_window_ps(std::shared_ptr<WindowGraphics> graphics) {
    if (!graphics) return 0;
    {
        // A window's table starts as the default one; callers overwrite it.
        std::lock_guard<std::mutex> g(graphics->table_lock);
        // A count of 0 marks a table not yet filled; a further space on the same graphics must not
        // wipe colours set through an earlier one.
        if (graphics->colour_count == 0) {
            const auto& table = gpi::default_colour_table();
            for (std::size_t i = 0; i < table.size(); ++i) graphics->colour_table[i] = table[i];
            graphics->colour_count = static_cast<LONG>(table.size());
        }
    }
    auto ps = std::make_shared<gpi::PresentationSpace>();
    ps->graphics = std::move(graphics);
    return gpi::spaces().add(std::move(ps));
}

BOOL gpi_release_window_ps(HPS hps) {
    auto ps = gpi::spaces().get(hps);
    // A memory space's handle is refused and stays valid. Releasing drops only this space's share
    // of the graphics.
    if (!ps || !ps->graphics) return FALSE;
    return gpi::spaces().remove(hps) ? TRUE : FALSE;
}

HPS gpi_create_surface_ps(int width, int height, std::shared_ptr<WindowGraphics>* graphics_out) {
    auto graphics = std::make_shared<WindowGraphics>();
    graphics->surface.resize(width, height);
    if (graphics_out) *graphics_out = graphics;
    return gpi_create_window_ps(std::move(graphics));
}
