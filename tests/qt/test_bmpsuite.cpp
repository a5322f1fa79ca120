// The public BMP reader suite through the bitmap calls, read as the viewer
// reads a file: every good file decodes to the picture of its reference PNG,
// and every bad file is refused or decoded in part, never read past (run
// this under AddressSanitizer to see the latter).
//
// Qt only loads the reference PNGs; the decoding under test is our own.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/api.h"
#include "platform/gpi/surface.h"

namespace {

namespace fs = std::filesystem;

const fs::path suite = fs::path(QUORVA_TEST_DATA) / "bmpsuite";

std::uint32_t get32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }

struct Decoded {
    bool made = false;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pels;   // bottom row first
};

// The viewer's path: the file in one block, the header at +14, the bits at
// the offset at 10, the header's height as the scan count; then a stretch of
// the bitmap onto a small window, as painting does.
Decoded view(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Decoded d;
    if (bytes.size() < 26) return d;
    PVOID p = nullptr;
    if (DosAllocMem(&p, static_cast<ULONG>(bytes.size()), PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) return d;
    std::memcpy(p, bytes.data(), bytes.size());
    auto* block = static_cast<std::uint8_t*>(p);
    auto* header = block + 14;
    auto* bits = reinterpret_cast<PBYTE>(reinterpret_cast<std::uintptr_t>(block) + get32(block + 10));
    const bool short_form = get32(header) == 12;
    const LONG scans = short_form ? (header[6] | header[7] << 8) : static_cast<LONG>(get32(header + 8));

    HDC hdc = DevOpenDC(0, OD_MEMORY, "*", 4, nullptr, 0);
    HPS hps = GpiCreatePS(0, hdc, nullptr, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
    HBITMAP hbm = GpiCreateBitmap(hps, reinterpret_cast<PBITMAPINFOHEADER2>(header), 0, nullptr, nullptr);
    if (hbm) {
        d.made = true;
        GpiSetBitmap(hps, hbm);
        GpiSetBitmapBits(hps, 0, scans, bits, reinterpret_cast<PBITMAPINFO2>(header));
        BITMAPINFOHEADER2 query;
        query.cbFix = 16;
        query.cPlanes = 1;
        query.cBitCount = 32;
        GpiQueryBitmapBits(hps, 0, 0, nullptr, reinterpret_cast<PBITMAPINFO2>(&query));
        d.width = static_cast<int>(query.cx);
        d.height = static_cast<int>(query.cy);
        if (static_cast<std::uint64_t>(d.width) * d.height <= (1u << 24)) {
            std::vector<std::uint8_t> out(static_cast<std::size_t>(d.width) * d.height * 4);
            GpiQueryBitmapBits(hps, 0, d.height, out.data(), reinterpret_cast<PBITMAPINFO2>(&query));
            for (std::size_t i = 0; i + 3 < out.size(); i += 4) d.pels.push_back(out[i] | out[i + 1] << 8 | out[i + 2] << 16);
        }
        std::shared_ptr<WindowGraphics> graphics;
        HPS win = gpi_create_surface_ps(40, 30, &graphics);
        const LONG cx = static_cast<std::int16_t>(get32(block + 18) & 0xFFFF);
        const LONG cy = static_cast<std::int16_t>(get32(block + 22) & 0xFFFF);
        POINTL pts[4] = {{0, 0}, {39, 29}, {0, 0}, {cx - 1, cy - 1}};
        GpiBitBlt(win, hps, 4, pts, ROP_SRCCOPY, BBO_IGNORE);
        gpi_release_window_ps(win);
    }
    GpiDestroyPS(hps);
    DevCloseDC(hdc);
    GpiDeleteBitmap(hbm);
    DosFreeMem(p);
    return d;
}

int channel_difference(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return worst;
}

}  // namespace

TEST(BmpSuite, GoodFilesShowTheirReferencePictures) {
    ASSERT_TRUE(fs::exists(suite / "reference" / "MAP.txt")) << "the BMP Suite test data is missing: " << suite;
    std::ifstream map(suite / "reference" / "MAP.txt");
    std::string bmp, png;
    int files = 0;
    while (map >> bmp >> png) {
        SCOPED_TRACE(bmp);
        ++files;
        const Decoded d = view(suite / "g" / bmp);
        ASSERT_TRUE(d.made);
        QImage ref(QString::fromStdString((suite / "reference" / png).string()));
        ASSERT_FALSE(ref.isNull());
        ref = ref.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(d.width, ref.width());
        QImage got(d.width, d.height, QImage::Format_RGB32);
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                got.setPixel(x, d.height - 1 - y, d.pels[static_cast<std::size_t>(y) * d.width + x] | 0xFF000000u);
        // A file of non-square pels has a reference smoothly stretched to
        // square ones: stretch ours by repeating rows and allow the filter's
        // blur at the edges (a misplaced or miscoloured picture differs by
        // over 100 on average, this one by about 12).
        const bool stretched = ref.height() != d.height;
        if (stretched) got = got.scaled(ref.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        ASSERT_EQ(got.size(), ref.size());
        int worst = 0;
        double total = 0;
        for (int y = 0; y < ref.height(); ++y)
            for (int x = 0; x < ref.width(); ++x) {
                const int diff = channel_difference(ref.pixel(x, y), got.pixel(x, y));
                worst = std::max(worst, diff);
                total += diff;
            }
        const double mean = total / (ref.width() * ref.height());
        if (stretched)
            EXPECT_LE(mean, 20.0);
        else
            EXPECT_EQ(worst, 0);
    }
    EXPECT_GT(files, 20);
}

TEST(BmpSuite, BadFilesAreRefusedOrShownInPartWithoutReadingOutside) {
    ASSERT_TRUE(fs::exists(suite / "b")) << "the BMP Suite test data is missing: " << suite;
    // Files that state what no reader can make are refused outright.
    const std::set<std::string> refused = {"badbitcount.bmp", "badheadersize.bmp", "badplanes.bmp",
                                           "badwidth.bmp", "reallybig.bmp"};
    int files = 0;
    for (const auto& entry : fs::directory_iterator(suite / "b")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++files;
        const Decoded d = view(entry.path());
        if (refused.count(name)) {
            EXPECT_FALSE(d.made);
        }
    }
    EXPECT_GT(files, 10);
}
