// The palette lock and the count of palette entries in use.
#include "colour/palette_lock.h"

#include <algorithm>

#include "core/state.h"

std::mutex& palette_lock() {
    static std::mutex lock;
    return lock;
}

std::int32_t palette_entries_used() {
    return std::clamp<std::int32_t>(state.ncolors, 0, kPaletteSize);
}
