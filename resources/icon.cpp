// The program icon: a Mandelbrot set in a night-blue disc with a golden rim,
// computed rather than drawn, so that it looks the same at every size (the
// desktop's PNG comes from resources/make_icon.py, which computes the same
// emblem).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "resources/ids.h"
#include "resources/program_resources.h"

namespace {

constexpr int kIconSize = 32;
constexpr int kSamples = 4;      // per axis and pixel, for smooth edges
constexpr int kMaxIter = 48;

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

// The colour of the plane outside the set by escape count: night blue through
// blue and cyan to white near the boundary.
Rgba escape_colour(int k) {
    const double t = std::sqrt(static_cast<double>(k) / kMaxIter);
    static constexpr double stops[][3] = {
        {0.04, 0.06, 0.20}, {0.10, 0.25, 0.70}, {0.20, 0.80, 0.95}, {1.00, 0.98, 0.85}};
    const double pos = t * 3.0;
    const int i = std::min(2, static_cast<int>(pos));
    const double f = pos - i;
    return {stops[i][0] + (stops[i + 1][0] - stops[i][0]) * f,
            stops[i][1] + (stops[i + 1][1] - stops[i][1]) * f,
            stops[i][2] + (stops[i + 1][2] - stops[i][2]) * f, 1.0};
}

// One sample at (u, v) in the unit square, v downward.
Rgba sample(double u, double v) {
    const double dx = u - 0.5, dy = v - 0.5;
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r > 0.5) return {};                                  // outside the disc
    if (r > 0.455) return {0.95, 0.72, 0.25, 1.0};          // the golden rim
    const double cx = -2.05 + u * 2.8, cy = (0.5 - v) * 2.8;
    double zx = 0, zy = 0;
    for (int k = 0; k < kMaxIter; ++k) {
        const double x2 = zx * zx, y2 = zy * zy;
        if (x2 + y2 > 4.0) return escape_colour(k);
        zy = 2 * zx * zy + cy;
        zx = x2 - y2 + cx;
    }
    return {0.0, 0.0, 0.0, 1.0};                             // the set itself: black
}

std::uint32_t channel(double v) {
    return static_cast<std::uint32_t>(std::clamp(std::lround(v * 255.0), 0L, 255L));
}

}  // namespace

void render_emblem(int size, std::uint32_t* out) {
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgba sum;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Rgba s = sample((x + (sx + 0.5) / kSamples) / size,
                                          (y + (sy + 0.5) / kSamples) / size);
                    sum.r += s.r * s.a;
                    sum.g += s.g * s.a;
                    sum.b += s.b * s.a;
                    sum.a += s.a;
                }
            }
            const double a = sum.a / (kSamples * kSamples);
            const double inv = sum.a > 0 ? 1.0 / sum.a : 0.0;   // un-premultiplied
            out[y * size + x] = channel(a) << 24 | channel(sum.r * inv) << 16 |
                                channel(sum.g * inv) << 8 | channel(sum.b * inv);
        }
    }
}

const IconResource& program_icon() {
    static std::uint32_t pixels[kIconSize * kIconSize];
    static const IconResource icon = [] {
        render_emblem(kIconSize, pixels);
        return IconResource{ID_PROGRAM_ICON, kIconSize, kIconSize, pixels};
    }();
    return icon;
}
