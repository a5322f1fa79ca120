// The objects that show a viewed BMP file.
#include "app/bmp_view.h"

namespace {

char kDisplay[] = "Display";

}  // namespace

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
