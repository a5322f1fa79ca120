// Fuzzing the viewer's path as View BMP takes it: the whole input is a file
// read into a DosAllocMem block; the check decides whether it can be shown,
// and for a file that passes, the viewed bitmap is made from it, stretched
// over a small window as painting stretches it, and released again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "app/bmp_view.h"
#include "platform/api.h"
#include "platform/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 24)) return 0;   // View reads no empty file
    static std::shared_ptr<WindowGraphics> graphics;
    static const HPS window = gpi_create_surface_ps(32, 24, &graphics);

    PVOID p = nullptr;
    if (DosAllocMem(&p, static_cast<ULONG>(size), PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) return 0;
    std::memcpy(p, data, size);
    auto* block = static_cast<BYTE*>(p);

    ViewedFile file;
    if (describe_bmp_file(block, static_cast<ULONG>(size), file)) {
        // What the check passes lies inside the file.
        if (file.header != block + 14 || file.bits < block || file.bits >= block + size || file.scans <= 0)
            __builtin_trap();
        ViewedBitmap objects;
        if (make_viewed_bitmap(0, file, objects)) {
            POINTL stretch[4] = {{0, 0}, {31, 23}, {0, 0}, {file.cx - 1, file.cy - 1}};
            GpiBitBlt(window, objects.hps, 4, stretch, ROP_SRCCOPY, BBO_IGNORE);
            release_viewed_bitmap(objects);
        }
        if (objects.hdc != 0 || objects.hps != 0 || objects.hbm != 0) __builtin_trap();
    }
    DosFreeMem(p);
    return 0;
}
