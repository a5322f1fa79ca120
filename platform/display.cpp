// The display in use: the null display (Display's own do-nothing entries)
// until a program or a test chooses one.
#include "platform/display.h"

#include <atomic>

namespace {

Display null_display;
std::atomic<Display*> chosen{nullptr};

}  // namespace

void PlatformUseDisplay(Display* display) { chosen.store(display, std::memory_order_release); }

Display& platform_display() {
    Display* d = chosen.load(std::memory_order_acquire);
    return d ? *d : null_display;
}
