// Fuzzing the bitmap calls with whatever a file's headers state, unchecked:
// the whole input is a file read into a DosAllocMem block, its information
// header at +14 and its bits at the offset stored at bytes 10-13; the bitmap
// is made from the header, given the bits with the stored height as the scan
// count, and stretched from (0, 0)-(cx - 1, cy - 1), the low 16 bits of the
// stored sizes, onto a small window surface.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "files/bmp_file.h"
#include "files/bmp_read.h"
#include "platform/api.h"
#include "platform/gpi/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The header must start inside the block: a pointer outside every block
    // is a caller's own record, which the bitmap calls trust.
    if (size <= kBmpFileHeaderBytes || size > (1u << 24)) return 0;
    static std::shared_ptr<WindowGraphics> graphics;
    static const HPS window = gpi_create_surface_ps(32, 24, &graphics);

    PVOID p = nullptr;
    if (DosAllocMem(&p, static_cast<ULONG>(size), PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) return 0;
    std::memcpy(p, data, size);
    auto* block = static_cast<std::uint8_t*>(p);
    const BmpStatedFields stated = bmp_stated_fields(block, static_cast<ULONG>(size));
    auto* header = block + kBmpFileHeaderBytes;
    // The offset may point anywhere, as a file's does.
    auto* bits = reinterpret_cast<PBYTE>(reinterpret_cast<std::uintptr_t>(block) + stated.bits_offset);
    const LONG cx = bmp_low_16(static_cast<LONG>(stated.width));
    const LONG cy = bmp_low_16(static_cast<LONG>(stated.height));
    const LONG scans = static_cast<LONG>(stated.height);

    HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 4, nullptr, 0);
    SIZEL sizel{0, 0};
    HPS hps = GpiCreatePS(0, hdc, &sizel, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    HBITMAP hbm = GpiCreateBitmap(hps, reinterpret_cast<PBITMAPINFOHEADER2>(header), 0, nullptr, nullptr);
    GpiSetBitmap(hps, hbm);
    GpiSetBitmapBits(hps, 0, scans, bits, reinterpret_cast<PBITMAPINFO2>(header));
    POINTL pts[4] = {{0, 0}, {31, 23}, {0, 0}, {cx - 1, cy - 1}};
    GpiBitBlt(window, hps, 4, pts, ROP_SRCCOPY, BBO_IGNORE);
    GpiDestroyPS(hps);
    DevCloseDC(hdc);
    GpiDeleteBitmap(hbm);
    DosFreeMem(p);
    return 0;
}
