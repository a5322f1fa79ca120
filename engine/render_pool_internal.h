// The row pool's shared records: the jobs, slots and chunk marks of the rows
// in flight, the claim word, and the pool itself, for render_pool.cpp (the
// workers, the claims and the drawing thread's stores) and rows_ahead.cpp
// (the ring of rows in flight). Internal to the engine.
//
// A row is one job, known by a tag (the low bits of its generation). Rows in
// flight have consecutive generations, so jobs and slots form a ring indexed
// by the tag's low bits.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/state.h"
#include "engine/render_pixels.h"
#include "platform/api.h"

namespace row_pool {

constexpr std::uint32_t kRing = 8;        // rows in flight at most, a power of 2

inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A pixel's plan as the drawing thread takes it.
using Slot = PixelPlan;
static_assert(sizeof(Slot) == 16);

// Per column: the tag of the row whose chunk begins here once it is
// published (0 before any row), and that chunk's end.
struct ChunkMark {
    std::atomic<std::uint32_t> done{0};
    std::int32_t end = 0;
};

// The codes, slots and chunk marks of a row. Every pixel's code is written;
// its slot only when it is not flat, and for the last column of its chunk.
struct RowBuffers {
    std::unique_ptr<PixelCode[]> codes;
    std::unique_ptr<Slot[]> slots;
    std::unique_ptr<ChunkMark[]> marks;
};

// A row's tag: its generation's low 30 bits, never 0. Its place in the ring
// is the generation's, since kRing divides 2^30.
constexpr std::uint64_t kTagMask = (1u << 30) - 1;
constexpr std::uint32_t tag_of(std::uint64_t generation) {
    return static_cast<std::uint32_t>(generation & kTagMask);
}
constexpr std::uint32_t ring(std::uint32_t tag) { return tag & (kRing - 1); }

// What a thread needs of a row; copied by each thread once it has claimed a
// chunk of the row.
struct Job {
    std::uint32_t tag = 0;
    RowSetup row;
    EngineRegisters proto;   // close_threshold and newton_mode of the row
    PixelCode* codes = nullptr;
    Slot* slots = nullptr;
    ChunkMark* marks = nullptr;
    bool in_flight = true;
    PixelInputs inputs;      // the snapshot, for a row started ahead
};

// The claim word: the row's tag (32 bits), next column (16), width (16).
constexpr std::uint64_t claim_word(std::uint32_t tag, std::uint32_t next, std::uint32_t width) {
    return (static_cast<std::uint64_t>(tag) << 32) | (static_cast<std::uint64_t>(next) << 16) | width;
}
constexpr std::uint32_t word_tag(std::uint64_t w) { return static_cast<std::uint32_t>(w >> 32); }
constexpr std::int32_t word_next(std::uint64_t w) { return static_cast<std::int32_t>((w >> 16) & 0xFFFF); }
constexpr std::int32_t word_width(std::uint64_t w) { return static_cast<std::int32_t>(w & 0xFFFF); }

// The claim word has a cache line of its own: every claim takes the line,
// and nothing else should travel with it.
struct Pool {
    alignas(64) std::atomic<std::uint64_t> claim{0};
    // Bumped whenever a row is opened: what idle workers watch, so that they
    // keep away from the claim word while others claim from it.
    alignas(64) std::atomic<std::uint32_t> news{0};
    alignas(64) std::atomic<std::int32_t> threads{1};   // threads on the rows, for the chunk size
    std::atomic<std::int32_t> active{0};     // workers 0 .. active - 1 take part
    std::atomic<std::uint32_t> wake{0};      // bumped when there is news for sleepers
    std::atomic<std::int32_t> sleepers{0};
    Job jobs[kRing];                         // by ring(tag)
    // Whether a job's points read the state (its own row) or its snapshot
    // (a row started ahead); the drawing thread switches it on adoption.
    std::atomic<bool> live[kRing];
    // Set when a row started ahead is closed without being taken up: its
    // points still on their way stop at their next step.
    std::atomic<bool> dropped[kRing];

    // The settings, as configure_render_threads left them.
    std::atomic<std::int32_t> want_threads{0};
    std::atomic<bool> want_in_flight{true};
    std::atomic<ULONG> worker_priority{PRTYC_IDLETIME};

    // The drawing thread's (the lock keeps a second caller out).
    std::mutex lock;
    std::int32_t created = 0;
    std::int32_t retry_countdown = 0;
    RowBuffers buffers[kRing];
    std::int32_t slot_count = 0;
    std::uint64_t generation = 0;
    // The tags of the rows started ahead, the next to be taken up first; the
    // last of them is the one open for claims.
    std::uint32_t ahead[kRing - 1] = {};
    std::uint32_t ahead_count = 0;
    // Per place in the ring: a closed row whose claimed points may still be
    // on their way (tag 0: none), and how many columns of it were claimed.
    std::uint32_t unsettled[kRing] = {};
    std::int32_t unsettled_claimed[kRing] = {};

    // The workers' ids, for the stop, which comes from another thread while
    // the drawing thread may hold `lock` for a long row.
    std::mutex tids_lock;
    std::vector<TID> tids;

    Pool() {
        for (auto& l : live) l.store(true, std::memory_order_relaxed);
        for (auto& d : dropped) d.store(false, std::memory_order_relaxed);
    }
};

inline bool work_open(const Pool& p) {
    const std::uint64_t w = p.claim.load(std::memory_order_relaxed);
    return word_next(w) < word_width(w);
}

inline void wake_workers(Pool& p) {
    p.news.fetch_add(1, std::memory_order_release);
    p.wake.fetch_add(1, std::memory_order_seq_cst);
    if (p.sleepers.load(std::memory_order_seq_cst) > 0) p.wake.notify_all();
}

}  // namespace row_pool
