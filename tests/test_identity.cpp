// Every picture stays the same, byte for byte: the nine formulas at their
// suggested perturbations (formula 8 also at a bailout of 500, where points
// overflow to infinity), potential mode, the height surface and the sphere,
// rendered through render_row one pixel at a time, with several points in
// flight on one thread and on many threads, each compared with the hash of
// the BMP file quorva-render wrote for it before the engine was made fast
// (160 x 120, maxiter 255, one pass, the default map).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "colour/map_names.h"
#include "colour/palette_maps.h"
#include "core/state.h"
#include "engine/projection.h"
#include "engine/render.h"
#include "engine/render_pool.h"
#include "files/bmp_file.h"

namespace {

// FNV-1a, 64 bits.
std::uint64_t fnv1a(const std::uint8_t* bytes, std::size_t n, std::uint64_t h = 0xcbf29ce484222325ull) {
    for (std::size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

// A quorva-render command line, as the fields it sets.
struct Picture {
    const char* name;   // and the options that made the reference
    std::uint64_t hash;
    std::int32_t formula = 1;
    double pert_re = 0, pert_im = 0;
    double click_re = 0, click_im = 0;
    double bailout = 2.0;
    bool potential = false, three_d = false, sphere = false, hemisphere = false, autoscale = true;
    double view[4] = {-2.5, 1.5, -1.5, 1.5};
    std::int32_t maxiter = 255, ncolors = 256, inside = 1;
    std::int16_t width = 160, height = 120;
};

Picture pic(const char* name, std::uint64_t hash) { return Picture{name, hash}; }

std::vector<Picture> pictures() {
    std::vector<Picture> v;
    auto add = [&](Picture p) { v.push_back(p); return &v.back(); };
    add(pic("--formula 1", 0x08b4a0fe5e2fdda6ull));
    {
        Picture p = pic("--formula 2 --pert 0.85,0.6", 0x6720007bb4487f00ull);
        p.formula = 2, p.pert_re = 0.85, p.pert_im = 0.6;
        add(p);
    }
    {
        Picture p = pic("--formula 3 --pert 3,0", 0x36560b347cd1b7daull);
        p.formula = 3, p.pert_re = 3;
        add(p);
    }
    {
        Picture p = pic("--formula 4 --pert -0.8,0.156", 0x525f921897843d4cull);
        p.formula = 4, p.pert_re = -0.8, p.pert_im = 0.156;
        add(p);
    }
    {
        // The same picture as formula 1: c^0 is exactly 1.
        Picture p = pic("--formula 5 --pert 1,0", 0x08b4a0fe5e2fdda6ull);
        p.formula = 5, p.pert_re = 1;
        add(p);
    }
    {
        Picture p = pic("--formula 6 --click -0.4966,0.0031", 0x35cf22d156b2fba5ull);
        p.formula = 6, p.click_re = -0.4966, p.click_im = 0.0031;
        add(p);
    }
    {
        Picture p = pic("--formula 7 --pert 0.3,0.6", 0x02a0390c073ed064ull);
        p.formula = 7, p.pert_re = 0.3, p.pert_im = 0.6;
        add(p);
    }
    {
        Picture p = pic("--formula 8", 0xcb6ce8dab1184522ull);
        p.formula = 8;
        add(p);
    }
    {
        Picture p = pic("--formula 9", 0xde28b58f7d6888b6ull);
        p.formula = 9;
        add(p);
    }
    {
        Picture p = pic("--formula 8 --bailout 500", 0xab7060666275c3fbull);
        p.formula = 8, p.bailout = 500;
        add(p);
    }
    add(pic("--potential", 0x9b3a7efde68fb30eull))->potential = true;
    add(pic("--3d", 0xec0ec26d7688c2f8ull))->three_d = true;
    {
        Picture p = pic("--3d --potential", 0x29d9ef5c375f3b52ull);
        p.three_d = true, p.potential = true;
        add(p);
    }
    {
        Picture p = pic("--3d --no-autoscale", 0xdbd0c9b061ff4d5eull);
        p.three_d = true, p.autoscale = false;
        add(p);
    }
    {
        Picture p = pic("--sphere --3d", 0x5541958904333d8eull);
        p.sphere = true, p.three_d = true;
        add(p);
    }
    {
        Picture p = pic("--sphere --no-autoscale --view -1.5,1.5,-1.5,1.5", 0xc1fb98d7122477e5ull);
        p.sphere = true, p.autoscale = false;
        p.view[0] = -1.5;
        add(p);
    }
    {
        Picture p = pic("--sphere --hemisphere --no-autoscale --view -1.5,1.5,-1.5,1.5", 0x86799a9aee85e692ull);
        p.sphere = true, p.hemisphere = true, p.autoscale = false;
        p.view[0] = -1.5;
        add(p);
    }
    {
        Picture p = pic("--sphere --3d --hemisphere", 0x561596dce9249adeull);
        p.sphere = true, p.three_d = true, p.hemisphere = true;
        add(p);
    }
    {
        Picture p = pic("--sphere --3d --potential", 0x55492ddd07b91ebdull);
        p.sphere = true, p.three_d = true, p.potential = true;
        add(p);
    }
    {
        // Deep in the boundary: long orbits and the periodicity test's
        // later intervals.
        Picture p = pic("--view -0.7453,-0.7433,0.1127,0.1142 --maxiter 2000", 0x870271d771e9188eull);
        p.view[0] = -0.7453, p.view[1] = -0.7433, p.view[2] = 0.1127, p.view[3] = 0.1142;
        p.maxiter = 2000;
        add(p);
    }
    {
        Picture p = pic("--ncolors 16 --inside 300", 0x276959f6929a9160ull);
        p.ncolors = 16, p.inside = 300;
        add(p);
    }
    {
        // Rows far wider than a chunk.
        Picture p = pic("--size 1000x24 --formula 4 --pert -0.8,0.156 --view -1.6,1.6,-0.2,0.2",
                        0x2824a4bbac1b9497ull);
        p.width = 1000, p.height = 24, p.formula = 4, p.pert_re = -0.8, p.pert_im = 0.156;
        p.view[0] = -1.6, p.view[1] = 1.6, p.view[2] = -0.2, p.view[3] = 0.2;
        add(p);
    }
    {
        // Every point escapes at the first iteration.
        Picture p = pic("--bailout -1", 0xe56e030b60a15b2eull);
        p.bailout = -1;
        add(p);
    }
    {
        // Every point is caught by the periodicity test at iteration 3.
        Picture p = pic("--formula 2", 0xe56e030b60a15b2eull);
        p.formula = 2;
        add(p);
    }
    return v;
}

// quorva-render's set-up and pass, then the hash of the file it would write.
std::uint64_t render(const Picture& p) {
    reload_state();
    state.ncolors = p.ncolors;
    load_palette_map(kStartupMapName, state.palette, p.ncolors);
    state.palette[0] = 0;
    init_state();
    state.formula = p.formula;
    state.xl = p.view[0];
    state.xr = p.view[1];
    state.yb = p.view[2];
    state.yt = p.view[3];
    state.x_span = state.xr - state.xl;
    state.y_span = state.yt - state.yb;
    state.realdx = p.pert_re;
    state.imagdy = p.pert_im;
    state.click_c = Complex{p.click_re, p.click_im};
    state.maxiter = p.maxiter;
    state.bailout = p.bailout;
    state.inside = p.inside;
    state.usepotential = p.potential;
    state.three_d = p.three_d;
    state.autoscale = p.autoscale;
    state.spherical = p.sphere;
    state.hemisphere = p.hemisphere;

    state.img_width = p.width;
    state.img_height = p.height;
    state.image_size = image_bytes(p.width, p.height);
    std::vector<BYTE> image(static_cast<std::size_t>(state.image_size.load()));
    state.image = image.data();
    state.x_last_i = p.width - 1;
    state.y_last_i = p.height - 1;
    state.x_last = p.width - 1.0;
    state.y_last = p.height - 1.0;
    setup_projection();

    state.row = 0;
    for (int r = 0; r < p.height; ++r) render_row();
    state.image = nullptr;

    const std::vector<std::uint8_t> headers =
        build_bmp_headers(p.width, p.height, static_cast<std::int32_t>(image.size()), palette_snapshot(p.ncolors),
                          p.ncolors);
    return fnv1a(image.data(), image.size(), fnv1a(headers.data(), headers.size()));
}

class Identity : public ::testing::Test {
protected:
    void TearDown() override { configure_render_threads(RenderThreads{}); }
};

TEST_F(Identity, EveryPictureAsBeforeOnEveryNumberOfThreads) {
    const struct {
        const char* what;
        RenderThreads threads;
    } ways[] = {
        {"one pixel at a time", {1, false, PRTYC_REGULAR}},
        {"points in flight on the drawing thread alone", {1, true, PRTYC_REGULAR}},
        {"three threads, one point at a time each", {3, false, PRTYC_REGULAR}},
        {"three threads", {3, true, PRTYC_REGULAR}},
        {"every core", {0, true, PRTYC_REGULAR}},
    };
    const std::vector<Picture> all = pictures();
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        configure_render_threads(way.threads);
        for (const Picture& p : all) {
            EXPECT_EQ(render(p), p.hash) << p.name;
        }
    }
}

}  // namespace
