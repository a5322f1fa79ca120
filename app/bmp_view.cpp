// Reading and checking a viewed BMP file, and the objects that show it.
#include "app/bmp_view.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr ULONG kFileHeaderBytes = 14;   // the information header starts here
constexpr ULONG kPixelOffsetAt = 10;

char kDisplay[] = "Display";

ULONG le32(const BYTE* p) {
    return static_cast<ULONG>(p[0]) | static_cast<ULONG>(p[1]) << 8 | static_cast<ULONG>(p[2]) << 16 |
           static_cast<ULONG>(p[3]) << 24;
}

// The low 16 bits of a size, read as a signed value.
std::int16_t low_16(LONG v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<ULONG>(v) & 0xFFFFu));
}

// The checks of a file of size bytes whose first `readable` bytes are at
// file: its information header and pixel offset when it can be shown. The
// header is never longer than 124 bytes, nor its masks than 16, so whether
// it is accepted does not depend on bytes past kBmpHeadBytes.
bool check_bmp_file(const BYTE* file, ULONG readable, ULONG size, BITMAPHEADERINFO& info, ULONG& offset) {
    if (file == nullptr || size < kFileHeaderBytes || readable < kFileHeaderBytes) {
        return false;
    }
    if (!GpiQueryBitmapHeader(file + kFileHeaderBytes, readable - kFileHeaderBytes, &info)) {
        return false;   // too short for its header, or a header no bitmap is made from
    }
    offset = le32(file + kPixelOffsetAt);
    if (offset >= size) {
        return false;
    }
    // Uncompressed rows have the length the header states; run-length data
    // ends where it says, and its decoding stops at the end of the file.
    return info.fCompressed || info.cbBits <= size - offset;
}

// A zero-filled block of cb bytes, or null.
BYTE* allocate(ULONG cb) {
    PVOID block = nullptr;
    return DosAllocMem(&block, cb, PAG_COMMIT | PAG_READ | PAG_WRITE) == NO_ERROR ? static_cast<BYTE*>(block)
                                                                                   : nullptr;
}

}  // namespace

bool describe_bmp_file(BYTE* file, ULONG size, ViewedFile& out) {
    BITMAPHEADERINFO info;
    ULONG offset = 0;
    if (!check_bmp_file(file, size, size, info, offset)) {
        return false;
    }
    out.header = file + kFileHeaderBytes;
    out.bits = file + offset;
    out.cx = low_16(info.cx);
    out.cy = low_16(info.cy);
    out.scans = info.cy;
    return true;
}

ULONG bmp_view_extent(const BYTE* head, ULONG head_bytes, ULONG file_size) {
    BITMAPHEADERINFO info;
    ULONG offset = 0;
    if (!check_bmp_file(head, std::min(head_bytes, file_size), file_size, info, offset)) {
        return 0;
    }
    std::uint64_t end = 0;
    if (info.fCompressed) {
        // The header bounds the pels at 2^28: the bound stays below 2^33.
        const auto cx = static_cast<std::uint64_t>(info.cx), cy = static_cast<std::uint64_t>(info.cy);
        end = offset + kRleBytesPerPel * cx * cy + kRleBytesPerLine * cy + 2;
    } else {
        end = std::max(offset, kFileHeaderBytes) + static_cast<std::uint64_t>(info.cbBits);
    }
    end = std::max<std::uint64_t>(end, kBmpHeadBytes);
    return static_cast<ULONG>(std::min<std::uint64_t>(end, file_size));
}

BYTE* read_viewed_file(HFILE file, ViewedFile& out) {
    FILESTATUS3 status;
    if (DosQueryFileInfo(file, FIL_STANDARD, &status, sizeof status) != NO_ERROR || status.cbFile == 0) {
        return nullptr;
    }
    BYTE head[kBmpHeadBytes];
    const ULONG asked = std::min(status.cbFile, kBmpHeadBytes);
    ULONG got = 0;
    if (DosRead(file, head, asked, &got) != NO_ERROR || got == 0) {
        return nullptr;
    }
    const ULONG size = got < asked ? got : status.cbFile;
    const ULONG extent = bmp_view_extent(head, got, size);
    BYTE* block = extent != 0 ? allocate(extent) : nullptr;
    if (block == nullptr) {
        return nullptr;
    }
    // The extent holds at least the head.
    std::memcpy(block, head, got);
    ULONG rest = 0;
    const bool was_read = extent == got || DosRead(file, block + got, extent - got, &rest) == NO_ERROR;
    if (!was_read || !describe_bmp_file(block, got + rest, out)) {
        DosFreeMem(block);
        return nullptr;
    }
    return block;
}

bool make_viewed_bitmap(HAB hab, const ViewedFile& file, ViewedBitmap& out) {
    out = ViewedBitmap{};
    PSZ open_data[4] = {kDisplay, nullptr, nullptr, nullptr};
    out.hdc = DevOpenDC(hab, OD_MEMORY, "*", 4, open_data, 0);
    if (out.hdc != 0) {
        SIZEL page{0, 0};
        out.hps = GpiCreatePS(hab, out.hdc, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    }
    auto* header = reinterpret_cast<PBITMAPINFOHEADER2>(file.header);
    if (out.hps != 0) {
        out.hbm = GpiCreateBitmap(out.hps, header, 0, nullptr, nullptr);
    }
    // The scan count is the bitmap's own height, never the raw field, which
    // a top-down or 12-byte header does not hold as a count.
    const bool made = out.hbm != 0 && GpiSetBitmap(out.hps, out.hbm) != HBM_ERROR &&
                      GpiSetBitmapBits(out.hps, 0, file.scans, file.bits,
                                       reinterpret_cast<PBITMAPINFO2>(file.header)) > 0;
    if (!made) {
        release_viewed_bitmap(out);
    }
    return made;
}

void release_viewed_bitmap(ViewedBitmap& objects) {
    if (objects.hps != 0) {
        GpiDestroyPS(objects.hps);
        objects.hps = 0;
    }
    if (objects.hdc != 0) {
        DevCloseDC(objects.hdc);
        objects.hdc = 0;
    }
    if (objects.hbm != 0) {
        GpiDeleteBitmap(objects.hbm);
        objects.hbm = 0;
    }
}
