// The graphics layer's own records: device contexts, presentation spaces and
// bitmaps behind their handles, shared by graphics.cpp, bitmaps.cpp and
// gpi_blit.cpp. Nothing outside the graphics files includes this.
//
// Locking: a presentation space's fields are guarded by its own lock; a
// bitmap's pixels by the bitmap's lock; a window's pixels by its surface's
// lock and its colour table by the table lock. Calls take at most one space
// lock, then at most a table lock, a bitmap lock and a surface lock, in that
// order, and never hold a space lock while calling surface.changed().
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/api/gpi.h"
#include "platform/handles.h"
#include "platform/gpi/surface.h"

namespace gpi {

// Zero-filled pels from calloc: a large bitmap that is only partly drawn
// (a run-length file that skips most of it) costs only the pages it touches.
template <class T>
class Pels {
public:
    bool allocate(std::size_t n) {
        p_.reset(static_cast<T*>(std::calloc(n ? n : 1, sizeof(T))));
        n_ = p_ ? n : 0;
        return p_ != nullptr;
    }
    void reset() { p_.reset(); n_ = 0; }
    T* data() const { return p_.get(); }
    std::size_t size() const { return n_; }
    T& operator[](std::size_t i) const { return p_.get()[i]; }

private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> p_;
    std::size_t n_ = 0;
};

// A memory bitmap. A bitmap of 1, 4 or 8 bits per pel (the device format
// among them) keeps palette indices and the colour table it was last given;
// any other keeps RGB.
struct Bitmap {
    std::mutex lock;
    int width = 0;
    int height = 0;
    bool indexed = false;
    Pels<std::uint8_t> indices;               // width * height, bottom row first (indexed)
    std::array<std::uint32_t, 256> palette{}; // 0x00RRGGBB (indexed)
    Pels<std::uint32_t> rgb;                  // width * height, bottom row first (not indexed)
    std::uint32_t colour_at(int x, int y) const {  // caller holds lock, (x, y) inside
        const std::size_t i = static_cast<std::size_t>(y) * width + x;
        return indexed ? palette[indices[i]] : rgb[i];
    }
};

struct DeviceContext {
    LONG type = 0;
};

struct Attributes {
    LONG mix = FM_OVERPAINT;
    LONG colour = CLR_DEFAULT;
    POINTL position;
};

struct PresentationSpace {
    std::mutex lock;
    // A window's space draws on the window's graphics; a memory space on the
    // bitmap selected into it.
    std::shared_ptr<WindowGraphics> graphics;
    HDC hdc = 0;
    HBITMAP selected = 0;
    std::shared_ptr<Bitmap> bitmap;
    // A memory space's own logical colour table (a window's lives in graphics).
    std::vector<LONG> table;
    Attributes attrs;
    std::vector<Attributes> saved;
};

HandleTable<DeviceContext>& dcs();
HandleTable<PresentationSpace>& spaces();
HandleTable<Bitmap>& bitmaps();

// The table a space starts from: 16 classic colours, a 6x6x6 cube, greys.
const std::vector<LONG>& default_colour_table();

// The RGB colour of a colour value (CLR_BLACK, CLR_WHITE or an index) through
// a logical table; an index outside the table is clamped into it.
std::uint32_t resolve_colour(const LONG* table, LONG count, LONG colour);

// What a drawing call draws on, taken out of a space under its lock.
struct Target {
    std::shared_ptr<WindowGraphics> graphics;  // a window's, or
    std::shared_ptr<Bitmap> bitmap;            // a memory space's selected bitmap
};
// Null when hps is no space; target empty when it has nothing to draw on.
std::shared_ptr<PresentationSpace> target_of(HPS hps, Target& target);

// The palette index nearest to a colour (for RGB drawn into an indexed bitmap).
std::uint8_t nearest_index(const std::array<std::uint32_t, 256>& palette, std::uint32_t rgb);

}  // namespace gpi
