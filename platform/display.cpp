// The display in use: the null display (DisplayDriver's own do-nothing entries)
// until a program or a test chooses one.
#include "platform/display.h"

#include <atomic>

namespace {

DisplayDriver null_display;
std::atomic<DisplayDriver*> chosen{nullptr};

}  // namespace

void platform_use_display(DisplayDriver* display) { chosen.store(display, std::memory_order_release); }

DisplayDriver& platform_display() {
    DisplayDriver* d = chosen.load(std::memory_order_acquire);
    return d ? *d : null_display;
}
