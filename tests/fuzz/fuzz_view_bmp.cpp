// Fuzzing the viewer's path as View BMP takes it: the input is a file whose
// head decides how far it is read; that part goes into a DosAllocMem block,
// the check decides whether it can be shown, and for a file that passes, the
// viewed bitmap is made from it, stretched over a small window as painting
// stretches it, and released again.
//
// The head's verdict must be that of the check on the whole file, and for
// uncompressed bits the window must show what the whole file shows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/bmp_view.h"
#include "files/bmp_file.h"
#include "files/bmp_read.h"
#include "platform/api.h"
#include "platform/gpi/surface.h"

namespace {

struct Window {
    std::shared_ptr<WindowGraphics> graphics;
    HPS hps = 0;
};

// A block of size bytes holding the first size bytes of data, or null.
BYTE* block_of(const std::uint8_t* data, ULONG size) {
    PVOID p = nullptr;
    if (DosAllocMem(&p, size, PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) return nullptr;
    std::memcpy(p, data, size);
    return static_cast<BYTE*>(p);
}

// The window's pixels once the file in block (size bytes) is viewed; empty
// when the check refuses it or no bitmap is made. *compressed, when asked
// for, tells whether the check found run-length bits.
std::vector<std::uint32_t> shown(const Window& window, BYTE* block, ULONG size, bool* compressed = nullptr) {
    ViewedFile file;
    if (!describe_bmp_file(block, size, file)) return {};
    // What the check passes lies inside the file.
    if (file.header != block + kBmpFileHeaderBytes || file.bits < block || file.bits >= block + size ||
        file.scans <= 0)
        __builtin_trap();
    if (compressed) *compressed = file.compressed;
    std::vector<std::uint32_t> pixels;
    ViewedBitmap objects;
    if (make_viewed_bitmap(0, file, objects)) {
        window.graphics->surface.resize(32, 24);
        POINTL stretch[4] = {{0, 0}, {31, 23}, {0, 0}, {file.cx - 1, file.cy - 1}};
        GpiBitBlt(window.hps, objects.hps, 4, stretch, ROP_SRCCOPY, BBO_IGNORE);
        std::lock_guard<std::mutex> g(window.graphics->surface.lock);
        pixels = window.graphics->surface.pixels;
        release_viewed_bitmap(objects);
    }
    if (objects.hdc != 0 || objects.hps != 0 || objects.hbm != 0) __builtin_trap();
    return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 24)) return 0;   // View reads no empty file
    static Window window;
    if (window.hps == 0) window.hps = gpi_create_surface_ps(32, 24, &window.graphics);
    const auto file_size = static_cast<ULONG>(size);

    const ULONG extent = bmp_view_extent(data, std::min(file_size, kBmpHeadBytes), file_size);
    BYTE* whole = block_of(data, file_size);
    if (whole == nullptr) return 0;
    ViewedFile ignored;
    if ((extent != 0) != describe_bmp_file(whole, file_size, ignored)) __builtin_trap();
    if (extent != 0) {
        if (extent > file_size || extent < std::min(file_size, kBmpHeadBytes)) __builtin_trap();
        BYTE* part = block_of(data, extent);
        if (part != nullptr) {
            if (!describe_bmp_file(part, extent, ignored)) __builtin_trap();
            bool compressed = true;
            const std::vector<std::uint32_t> from_part = shown(window, part, extent, &compressed);
            if (!compressed && from_part != shown(window, whole, file_size)) __builtin_trap();
            DosFreeMem(part);
        }
    }
    DosFreeMem(whole);
    return 0;
}
