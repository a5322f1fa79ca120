// The check of a viewed BMP file and the objects that show it.
#include "app/bmp_view.h"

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

}  // namespace

bool describe_bmp_file(BYTE* file, ULONG size, ViewedFile& out) {
    if (file == nullptr || size < kFileHeaderBytes) {
        return false;
    }
    BITMAPHEADERINFO info;
    if (!GpiQueryBitmapHeader(file + kFileHeaderBytes, size - kFileHeaderBytes, &info)) {
        return false;   // too short for its header, or a header no bitmap is made from
    }
    const ULONG offset = le32(file + kPixelOffsetAt);
    if (offset >= size) {
        return false;
    }
    // Uncompressed rows have the length the header states; run-length data
    // ends where it says, and its decoding stops at the end of the file.
    if (!info.fCompressed && info.cbBits > size - offset) {
        return false;
    }
    out.header = file + kFileHeaderBytes;
    out.bits = file + offset;
    out.cx = low_16(info.cx);
    out.cy = low_16(info.cy);
    out.scans = info.cy;
    return true;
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
