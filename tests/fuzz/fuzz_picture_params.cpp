// Fuzzing the reading of a parameter file: the input is the whole file, a
// PNG file (by its signature) whose chunks before the image data libpng
// reads, or a parameter text. The reader must come back with a verdict,
// never crash or hang; an error is one line that starts with the file's
// name, with no control character in it; and what it accepts is within every range the header promises, and
// written out and read again gives the same values to the bit.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/picture_params.h"

namespace {

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

bool same(const PictureParams& a, const PictureParams& b) {
    return a.width == b.width && a.height == b.height && a.formula == b.formula && same_bits(a.xl, b.xl) &&
           same_bits(a.xr, b.xr) && same_bits(a.yb, b.yb) && same_bits(a.yt, b.yt) &&
           same_bits(a.realdx, b.realdx) && same_bits(a.imagdy, b.imagdy) && same_bits(a.click_re, b.click_re) &&
           same_bits(a.click_im, b.click_im) && a.maxiter == b.maxiter && same_bits(a.bailout, b.bailout) &&
           a.inside == b.inside && a.ncolors == b.ncolors && a.potential == b.potential &&
           a.three_d == b.three_d && same_bits(a.alpha, b.alpha) && same_bits(a.beta, b.beta) &&
           same_bits(a.phi, b.phi) && a.has_ceiling == b.has_ceiling && same_bits(a.ceiling, b.ceiling) &&
           a.autoscale == b.autoscale && a.sphere == b.sphere && a.hemisphere == b.hemisphere &&
           same_bits(a.radius, b.radius) && a.has_palette == b.has_palette && a.palette == b.palette &&
           a.map == b.map;
}

bool in_range(const PictureParams& p) {
    bool finite = true;
    for (const double v : {p.xl, p.xr, p.yb, p.yt, p.xr - p.xl, p.yt - p.yb, p.realdx, p.imagdy, p.click_re,
                           p.click_im, p.bailout, p.alpha, p.beta, p.phi, p.ceiling, p.radius})
        finite = finite && std::isfinite(v);
    bool palette = true;
    for (const std::uint32_t c : p.palette) palette = palette && c <= 0xffffffu;
    return finite && palette && p.width >= 1 && p.width <= 32760 && p.height >= 1 && p.height <= 32760 &&
           p.formula >= 1 && p.formula <= 9 && p.maxiter >= 0 && p.ncolors >= 1 && p.ncolors <= 256 &&
           !(p.has_palette && !p.map.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PictureParams p;
    std::string error;
    if (!read_params_bytes(data, size, "in", p, error)) {
        if (error.rfind("in: ", 0) != 0 || error.size() == 4) __builtin_trap();
        for (const char c : error) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) __builtin_trap();   // stays one line
        }
        return 0;
    }
    if (!error.empty() || !in_range(p)) __builtin_trap();
    PictureParams again;
    if (!parse_params_text(format_params_text(p), again, error) || !same(p, again)) __builtin_trap();
    return 0;
}
