// Every picture stays the same, byte for byte: the nine formulas at their
// suggested perturbations (formula 8 also at a bailout of 500, where points
// overflow to infinity), potential mode, the height surface and the sphere,
// rendered through render_row one pixel at a time, with several points in
// flight on one thread and on many threads, each compared with the hash of
// the BMP file quorva-render wrote for it before the engine was made fast
// (160 x 120, maxiter 255, one pass, the default map). Each picture is its
// quorva-render options, read by quorva-render's own parser and rendered by
// its own render job, so the test sets the state up exactly as the program
// does.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "engine/render_pool.h"
#include "tools/quorva-render/options.h"
#include "tools/quorva-render/render_job.h"

namespace {

// FNV-1a, 64 bits.
std::uint64_t fnv1a(const std::uint8_t* bytes, std::size_t n, std::uint64_t h = 0xcbf29ce484222325ull) {
    for (std::size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

// quorva-render's options for a picture, after "--size 160x120", and the
// hash of the file it wrote.
struct Picture {
    const char* options;
    std::uint64_t hash;
};

const Picture kPictures[] = {
    {"--formula 1", 0x08b4a0fe5e2fdda6ull},
    {"--formula 2 --pert 0.85,0.6", 0x6720007bb4487f00ull},
    {"--formula 3 --pert 3,0", 0x36560b347cd1b7daull},
    {"--formula 4 --pert -0.8,0.156", 0x525f921897843d4cull},
    // The same picture as formula 1: c^0 is exactly 1.
    {"--formula 5 --pert 1,0", 0x08b4a0fe5e2fdda6ull},
    {"--formula 6 --click -0.4966,0.0031", 0x35cf22d156b2fba5ull},
    {"--formula 7 --pert 0.3,0.6", 0x02a0390c073ed064ull},
    {"--formula 8", 0xcb6ce8dab1184522ull},
    {"--formula 9", 0xde28b58f7d6888b6ull},
    {"--formula 8 --bailout 500", 0xab7060666275c3fbull},
    {"--potential", 0x9b3a7efde68fb30eull},
    {"--3d", 0xec0ec26d7688c2f8ull},
    {"--3d --potential", 0x29d9ef5c375f3b52ull},
    {"--3d --no-autoscale", 0xdbd0c9b061ff4d5eull},
    {"--sphere --3d", 0x5541958904333d8eull},
    {"--sphere --no-autoscale --view -1.5,1.5,-1.5,1.5", 0xc1fb98d7122477e5ull},
    {"--sphere --hemisphere --no-autoscale --view -1.5,1.5,-1.5,1.5", 0x86799a9aee85e692ull},
    {"--sphere --3d --hemisphere", 0x561596dce9249adeull},
    {"--sphere --3d --potential", 0x55492ddd07b91ebdull},
    // Deep in the boundary: long orbits and the periodicity test's later
    // intervals.
    {"--view -0.7453,-0.7433,0.1127,0.1142 --maxiter 2000", 0x870271d771e9188eull},
    {"--ncolors 16 --inside 300", 0x276959f6929a9160ull},
    // Rows far wider than a chunk.
    {"--size 1000x24 --formula 4 --pert -0.8,0.156 --view -1.6,1.6,-0.2,0.2", 0x2824a4bbac1b9497ull},
    // Every point escapes at the first iteration.
    {"--bailout -1", 0xe56e030b60a15b2eull},
    // Every point is caught by the periodicity test at iteration 3.
    {"--formula 2", 0xe56e030b60a15b2eull},
};

// The options as quorva-render reads its command line; the output name is
// never written.
RenderOptions parsed(const char* options) {
    std::vector<std::string> words = {"quorva-render", "--size", "160x120"};
    std::istringstream in(options);
    for (std::string word; in >> word;) words.push_back(word);
    words.emplace_back("picture.bmp");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    RenderOptions o;
    std::string message;
    EXPECT_EQ(parse_render_options(static_cast<int>(argv.size()), argv.data(), o, message), ParseResult::run)
        << message;
    return o;
}

// quorva-render's set-up and passes on the given threads, then the hash of
// the file it would write.
std::uint64_t render(const Picture& p, const RenderThreads& threads) {
    reload_state();
    if (!render_picture(parsed(p.options), threads)) {
        ADD_FAILURE() << "no image for " << p.options;
        return 0;
    }
    const std::vector<std::uint8_t> headers = picture_headers();
    const std::uint64_t hash = fnv1a(state.image.load(), static_cast<std::size_t>(state.image_size.load()),
                                     fnv1a(headers.data(), headers.size()));
    release_picture();
    return hash;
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
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        for (const Picture& p : kPictures) {
            EXPECT_EQ(render(p, way.threads), p.hash) << p.options;
        }
    }
}

}  // namespace
