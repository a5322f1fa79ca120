// The row pool: workers, the hand-out of a row's columns in chunks, the
// drawing thread's in-order stores, and the next row started ahead.
//
// A row is one job, known by a tag (the low bits of its generation). The
// drawing thread writes the job, then opens the row by storing the claim
// word: the tag, the next unclaimed column and the row's width. Threads
// claim chunks by compare-exchange on that word, compute their points with
// several in flight (point_lanes.h) and plan each pixel into its slot; when
// the last point of a chunk is done, the thread publishes the chunk by
// storing the row's tag into the flag at the chunk's first column (its end
// is noted beside it). Handing over whole chunks keeps the lines of the
// slots with the thread that writes them until they are complete: a flag per
// pixel would have the drawing thread pull each line across while it is
// still being written. The drawing thread stores the chunks in column order
// as they are published and, when it has waited a while for the next one,
// takes a small chunk itself.
//
// Started ahead: once every chunk of a row is claimed, the threads that run
// out of work would wait for the row's last points and the drawing thread's
// last stores. Instead the drawing thread opens the row the next render_row
// will most likely compute (the next row, unless a restart came), when the
// state already holds that row's set-up values (only the row and its y
// differ) and orbits are off; once that one is claimed too, the row after
// it, and so on, up to kRing rows in flight. So a slow chunk (points inside
// the set, or a thread the system has set aside for a while) holds up only
// the stores, not the other threads. Its points are computed and planned
// from a snapshot of every setting a point reads (PixelInputs), never from
// the state, so they may go on while the drawing thread is outside
// render_row without racing anything it or another thread does there. The next render_row
// adopts the row, points published and all, when its set-up and the settings
// are the same bit for bit as the snapshot: those points are then exactly
// what the row computes; from then on its points read the state as any
// row's do. Otherwise every row started ahead is closed and their claimed
// points run out into slots nobody reads until they have. Rows in flight
// have consecutive generations, so jobs and slots form a ring indexed by
// the tag's low bits.
//
// No thread touches a job or a slot except for points it claimed and has not
// yet published, so once every claimed point of a row is published the
// drawing thread may rewrite them.
//
// Nothing here is ever freed: the workers may still be waiting in the pool
// while the process ends.
#include "engine/render_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <pthread.h>

#include "core/state.h"
#include "engine/engine.h"
#include "engine/engine_loop.h"
#include "engine/point_lanes.h"

namespace {

constexpr int kLanes = 4;                 // points in flight per thread
constexpr std::uint32_t kRing = 8;        // rows in flight at most, a power of 2
constexpr std::int32_t kMinChunk = 32;     // columns
constexpr std::int32_t kChunksPerThread = 2;
constexpr ULONG kWorkerStack = 65536;
// How long a worker spins for the next row before it sleeps, how long the
// drawing thread waits for the next pixel before it computes, and before it
// lets others run first.
constexpr auto kWorkerSpin = std::chrono::microseconds(200);
constexpr auto kHelpAfter = std::chrono::microseconds(2);
constexpr auto kDrawingSpin = std::chrono::microseconds(50);
// After DosCreateThread fails, rows before the next attempt.
constexpr std::int32_t kRetryRows = 1024;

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

// The slots and chunk marks of a row.
struct RowBuffers {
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
    Slot* slots = nullptr;
    ChunkMark* marks = nullptr;
    bool in_flight = true;
    PixelInputs inputs;      // the snapshot, for a row started ahead
};

struct Claim {
    std::uint32_t tag = 0;
    std::int32_t begin = 0, end = 0;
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

Pool& pool() {
    static Pool* const p = new Pool;   // never destroyed, see above
    return *p;
}

// The cores, counted once: the count reads a file of the system each time.
std::int32_t cores() {
    static const std::int32_t count = [] {
        const unsigned n = std::thread::hardware_concurrency();
        return n > 0 ? static_cast<std::int32_t>(n) : 1;
    }();
    return count;
}

std::int32_t resolve_threads(std::int32_t asked) { return asked > 0 ? asked : cores(); }

// Claims the next chunk, of at most `largest` columns; with `rest`, every
// column left.
bool try_claim(Pool& p, Claim& out, std::int32_t largest = 0xFFFF, bool rest = false) {
    std::uint64_t w = p.claim.load(std::memory_order_acquire);
    for (;;) {
        const std::int32_t next = word_next(w);
        const std::int32_t width = word_width(w);
        if (next >= width) return false;
        // Chunks shrink as the row runs out, so that the threads finish close
        // together.
        const std::int32_t left = width - next;
        const std::int32_t threads = std::max(1, p.threads.load(std::memory_order_relaxed));
        const std::int32_t size =
            rest ? left : std::min({left, largest, std::max(kMinChunk, left / (kChunksPerThread * threads))});
        if (p.claim.compare_exchange_weak(w, w + (static_cast<std::uint64_t>(size) << 16),
                                          std::memory_order_acq_rel, std::memory_order_acquire)) {
            out.tag = word_tag(w);
            out.begin = next;
            out.end = next + size;
            return true;
        }
    }
}

bool work_open(const Pool& p) {
    const std::uint64_t w = p.claim.load(std::memory_order_relaxed);
    return word_next(w) < word_width(w);
}

// The drawing thread's stores, in column order, a published chunk at a time.
struct Storer {
    const RowSetup& row;
    const Slot* slots;
    const ChunkMark* marks;
    std::uint32_t tag;
    std::int32_t width;
    std::int32_t stored = 0;

    // A chunk published after its thread saw the stop shows the stop here
    // (engine_loop.h), and may hold points cut short: it is not stored.
    void flush() {
        while (stored < width && marks[stored].done.load(std::memory_order_acquire) == tag) {
            if (engine_stopping()) return;
            const std::int32_t end = marks[stored].end;
            // The chunk's lines are complete in the writer's cache: ask for
            // them all at once rather than one after another.
            for (std::int32_t i = stored; i < end; i += 4) __builtin_prefetch(slots + i);
            store_pixels(row, stored, end, slots + stored);
            stored = end;
        }
    }
};

// The chunks a thread has claimed and not yet finished: each is published
// when its last point is done. Points are finished by the lanes in any order,
// but only the lanes' points and the current chunk's unstarted ones are
// unfinished, so a few entries suffice; ChunkSource claims no more while
// they are all taken.
struct OpenChunks {
    static constexpr int kMax = 8;
    struct Entry {
        std::int32_t begin, end, left;
    };
    Entry entries[kMax];
    int count = 0;

    bool full() const { return count == kMax; }
    void open(const Job& job, const Claim& c) {
        job.marks[c.begin].end = c.end;
        entries[count++] = {c.begin, c.end, c.end - c.begin};
    }
    void finish(const Job& job, std::int32_t column) {
        for (int i = 0; i < count; ++i) {
            Entry& e = entries[i];
            if (column < e.begin || column >= e.end) continue;
            if (--e.left == 0) {
                job.marks[e.begin].done.store(job.tag, std::memory_order_release);
                e = entries[--count];
            }
            return;
        }
    }
};

// Hands the lanes the columns of the thread's chunks, claiming the next chunk
// when one runs out (claims_more). A chunk of another row, under another
// formula, of a row that has changed from snapshot to state (adopted), or
// on the drawing thread with Orbits switched on ends the run; it is kept
// for the next.
struct ChunkSource {
    ChunkSource(Pool& p, const Job& j, OpenChunks& o, std::int32_t f, bool l, Storer* s, bool more,
                const Claim& first)
        : pool(p), job(j), open(o), formula(f), live(l), storer(s), claims_more(more), current(first),
          position(first.begin) {
        open.open(job, first);
    }

    Pool& pool;
    const Job& job;
    OpenChunks& open;
    const std::int32_t formula;
    const bool live;          // the state's settings, else the job's snapshot
    Storer* const storer;     // the drawing thread's, else null
    const bool claims_more;   // else one chunk only
    Claim current;
    std::int32_t position;
    bool has_pending = false;
    Claim pending;
    bool ended = false;

    // Once it has said there is no more, it keeps saying so: the lanes ask
    // again as each of them runs dry, and a chunk kept for the next run must
    // not be replaced by another. At the stop it claims nothing more.
    bool next(std::int32_t& column, double& x, double& y) {
        if (position == current.end) {
            if (ended || !claims_more || open.full() || engine_stopping()) {
                ended = true;
                return false;
            }
            // The drawing thread stores what is ready before it takes more.
            if (storer != nullptr) storer->flush();
            Claim c;
            if (!try_claim(pool, c)) {
                ended = true;
                return false;
            }
            // The drawing thread draws orbits switched on meanwhile from its next chunk on.
            if (c.tag != job.tag || pool.live[ring(c.tag)].load(std::memory_order_acquire) != live ||
                (live ? state.formula.load() : job.inputs.formula) != formula ||
                (storer != nullptr && state.orbits.load() != 0)) {
                pending = c;
                has_pending = true;
                ended = true;
                return false;
            }
            current = c;
            position = c.begin;
            open.open(job, c);
        }
        column = position++;
        x = live ? pixel_x(column) : pixel_x(job.inputs, column);
        y = job.row.y;
        return true;
    }
};

// Plans each finished point into its slot, from the state or, for a row
// started ahead, from the job's snapshot, and publishes its chunk when it was
// the chunk's last.
struct SlotSink {
    const Job& job;
    OpenChunks& open;
    const bool live;
    void done(std::int32_t column, std::int32_t value, double potential) {
        Slot& slot = job.slots[column];
        if (live) {
            slot = plan_pixel(job.row, column, value, potential);
        } else {
            slot = plan_pixel(job.inputs, job.row, column, value, potential);
        }
        open.finish(job, column);
    }
};

// The drawing thread with Orbits switched on during the row: its chunks go
// one pixel at a time through iterate_point, which draws them.
void compute_with_orbits(const Claim& c, const Job& job) {
    OpenChunks open;
    open.open(job, c);
    SlotSink sink{job, open, true};
    for (std::int32_t column = c.begin; column < c.end; ++column) {
        const std::int32_t value = iterate_point(pixel_x(column), job.row.y, state.formula);
        sink.done(column, value, state.engine.potential);
    }
}

template <int Lanes>
void run_lanes(std::int32_t formula, bool live, const Job& job, ChunkSource& source, SlotSink& sink,
               engine_loop::EscapeTest& escape) {
    if (live) {
        point_lanes::iterate_points<Lanes>(formula, job.proto, engine_loop::LiveSettings{}, source, sink, escape);
    } else {
        const engine_loop::FixedSettings settings{job.inputs.engine, source.pool.dropped[ring(job.tag)]};
        point_lanes::iterate_points<Lanes>(formula, job.proto, settings, source, sink, escape);
    }
}

// Computes a claimed chunk and, with claims_more, as many more as the thread
// can take; `job` is the thread's copy, taken from the pool for each run (the
// claim proves the row open, so its job is complete and stays as it is until
// the claimed points are published).
void run_claims(Pool& p, Claim c, Job& job, engine_loop::EscapeTest& escape, Storer* storer,
                bool claims_more) {
    for (;;) {
        job = p.jobs[ring(c.tag)];
        const bool live = p.live[ring(c.tag)].load(std::memory_order_acquire);
        if (storer != nullptr && state.orbits.load()) {
            compute_with_orbits(c, job);
            return;
        }
        const std::int32_t formula = live ? state.formula.load() : job.inputs.formula;
        OpenChunks open;
        ChunkSource source(p, job, open, formula, live, storer, claims_more, c);
        SlotSink sink{job, open, live};
        if (job.in_flight) {
            run_lanes<kLanes>(formula, live, job, source, sink, escape);
        } else {
            run_lanes<1>(formula, live, job, source, sink, escape);
        }
        if (!source.has_pending) return;
        c = source.pending;
    }
}

// Sleeps until the drawing thread has news; returns at once if it already had.
void sleep_until_news(Pool& p, std::int32_t index) {
    const std::uint32_t seen = p.wake.load(std::memory_order_seq_cst);
    if (index < p.active.load(std::memory_order_acquire) && work_open(p)) return;
    p.sleepers.fetch_add(1, std::memory_order_seq_cst);
    if (p.wake.load(std::memory_order_seq_cst) == seen) p.wake.wait(seen, std::memory_order_seq_cst);
    p.sleepers.fetch_sub(1, std::memory_order_seq_cst);
}

void worker_main(ULONG arg) {
    Pool& p = pool();
    const auto index = static_cast<std::int32_t>(arg);
    DosSetPriority(PRTYS_THREAD, p.worker_priority.load(), 0, 0);
    // A stop that raised this thread before it took its class.
    if (engine_stopping()) DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
    Job job;
    engine_loop::EscapeTest escape;
    auto idle_since = std::chrono::steady_clock::now();
    for (;;) {
        // Claim until nothing is left, then wait for news of the next row.
        const std::uint32_t seen = p.news.load(std::memory_order_acquire);
        Claim c;
        if (index < p.active.load(std::memory_order_acquire) && try_claim(p, c)) {
            run_claims(p, c, job, escape, nullptr, true);
            idle_since = std::chrono::steady_clock::now();
            continue;
        }
        for (std::uint32_t spins = 1; p.news.load(std::memory_order_acquire) == seen; ++spins) {
            spin_pause();
            if (spins % 64 == 0 && std::chrono::steady_clock::now() - idle_since > kWorkerSpin) {
                sleep_until_news(p, index);
                idle_since = std::chrono::steady_clock::now();
                break;
            }
        }
    }
}

void wake_workers(Pool& p) {
    p.news.fetch_add(1, std::memory_order_release);
    p.wake.fetch_add(1, std::memory_order_seq_cst);
    if (p.sleepers.load(std::memory_order_seq_cst) > 0) p.wake.notify_all();
}

// Makes workers up to the number asked for and returns how many take part.
std::int32_t ready_workers(Pool& p, std::int32_t wanted) {
    if (p.created < wanted && p.retry_countdown-- <= 0) {
        while (p.created < wanted) {
            TID tid = 0;
            if (DosCreateThread(&tid, worker_main, static_cast<ULONG>(p.created), 0, kWorkerStack) != NO_ERROR) {
                p.retry_countdown = kRetryRows;
                break;
            }
            ++p.created;
            std::lock_guard<std::mutex> guard(p.tids_lock);
            p.tids.push_back(tid);
            // A stop that raised the workers before this one was listed.
            if (engine_stopping()) DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, tid);
        }
    }
    const std::int32_t active = std::min(wanted, p.created);
    if (active != p.active.load(std::memory_order_relaxed)) {
        p.active.store(active, std::memory_order_release);
        wake_workers(p);
    }
    return active;
}

// Waits until every chunk claimed from the closed row at this place in the
// ring is published: then its job and buffers are free. The claimed columns
// are whole chunks from column 0 on, each noting where the next begins.
void settle(Pool& p, std::uint32_t place) {
    const std::uint32_t tag = p.unsettled[place];
    if (tag == 0) return;
    const ChunkMark* marks = p.buffers[place].marks.get();
    for (std::int32_t b = 0; b < p.unsettled_claimed[place]; b = marks[b].end) {
        while (marks[b].done.load(std::memory_order_acquire) != tag) spin_pause();
    }
    p.unsettled[place] = 0;
}

void settle_all(Pool& p) {
    for (std::uint32_t place = 0; place < kRing; ++place) settle(p, place);
}

// Notes a row taken off the claim word (`old` its last value) as closed: its
// claimed points are left to run out, settle waits for them. A row that was
// not the open one was claimed whole.
void note_closed(Pool& p, std::uint64_t old, std::uint32_t tag) {
    p.dropped[ring(tag)].store(true, std::memory_order_relaxed);
    p.unsettled[ring(tag)] = tag;
    p.unsettled_claimed[ring(tag)] = word_tag(old) == tag ? word_next(old) : p.jobs[ring(tag)].row.x_last_i + 1;
}

// Closes every row started ahead: the one open for claims stops being
// claimed from, and the claimed points of all of them are left to run out.
void close_ahead(Pool& p) {
    if (p.ahead_count == 0) return;
    const std::uint64_t old = p.claim.exchange(0, std::memory_order_acq_rel);
    for (std::uint32_t i = 0; i < p.ahead_count; ++i) note_closed(p, old, p.ahead[i]);
    p.ahead_count = 0;
}

// The stop: the row `tag` and the rows started ahead are closed, and once
// every point claimed from them has ended (each within 65,536 iterations of
// the stop, those started after it at once) the pool is as between rows.
// Nothing more of them is stored.
void give_up_rows(Pool& p, std::uint32_t tag) {
    const std::uint64_t old = p.claim.exchange(0, std::memory_order_acq_rel);
    note_closed(p, old, tag);
    for (std::uint32_t i = 0; i < p.ahead_count; ++i) note_closed(p, old, p.ahead[i]);
    p.ahead_count = 0;
    settle_all(p);
}

// The next row's generation. When its tag would wrap to 0 the slots still
// carry tags of old rows, which the new round of tags would meet again: they
// are cleared, which is only possible while no row is open (else 0).
std::uint64_t next_generation(Pool& p, bool rows_open) {
    std::uint64_t g = p.generation + 1;
    if (tag_of(g) == 0) {
        if (rows_open) return 0;
        settle_all(p);
        for (RowBuffers& b : p.buffers) {
            for (std::int32_t i = 0; i < p.slot_count; ++i) b.marks[i].done.store(0, std::memory_order_relaxed);
        }
        ++g;
    }
    p.generation = g;
    return g;
}

// Writes the job of a new row and opens it for claims in place of the row
// open before, which is closed or claimed whole; returns its tag, or 0 when
// it could not be opened now (see next_generation). The row reads the state
// (live) or the snapshot `inputs`.
std::uint32_t open_row(Pool& p, const RowSetup& row, bool live, const PixelInputs* inputs, bool rows_open) {
    const std::uint64_t generation = next_generation(p, rows_open);
    if (generation == 0) return 0;
    const std::uint32_t tag = tag_of(generation);
    settle(p, ring(tag));
    Job& job = p.jobs[ring(tag)];
    job.tag = tag;
    job.row = row;
    job.proto = EngineRegisters{};
    job.proto.close_threshold = row.close_threshold;
    job.proto.newton_mode = row.newton_mode;
    job.slots = p.buffers[ring(tag)].slots.get();
    job.marks = p.buffers[ring(tag)].marks.get();
    job.in_flight = p.want_in_flight.load();
    if (inputs != nullptr) job.inputs = *inputs;
    p.live[ring(tag)].store(live, std::memory_order_relaxed);
    p.dropped[ring(tag)].store(false, std::memory_order_relaxed);   // its old row is settled
    // Everything above is visible to whoever claims from the word.
    p.claim.store(claim_word(tag, 0, static_cast<std::uint32_t>(row.x_last_i + 1)), std::memory_order_release);
    if (p.active.load(std::memory_order_relaxed) > 0) wake_workers(p);
    return tag;
}

// The row the next render_row will compute unless a restart or another
// change comes first (or the one after the rows already started ahead):
// opened now, from a snapshot, if the state already holds its set-up,
// orbits are off and nothing else stands in the way. After the last row
// comes the first again, as the drawing thread goes on from there. False
// when none was opened.
bool start_ahead(Pool& p, const RowSetup& row) {
    if (p.ahead_count == kRing - 1) return false;
    std::int32_t next;
    if (p.ahead_count == 0) {
        const std::int32_t now = state.row;
        next = now != row.r ? now : (row.r >= row.y_last_i ? 0 : row.r + 1);
    } else {
        const std::int32_t last = p.jobs[ring(p.ahead[p.ahead_count - 1])].row.r;
        next = last >= row.y_last_i ? 0 : last + 1;
    }
    const RowSetup ahead = compute_row_setup(next);
    if (ahead.x_last_i < 0 || ahead.x_last_i + 1 > p.slot_count || !row_setup_in_effect(ahead)) return false;
    const PixelInputs inputs = read_pixel_inputs();
    if (inputs.orbits || ahead.newton_mode != row.newton_mode) return false;
    const std::uint32_t tag = open_row(p, ahead, false, &inputs, true);
    if (tag == 0) return false;
    p.ahead[p.ahead_count++] = tag;
    return true;
}

thread_local engine_loop::EscapeTest drawing_escape;

}  // namespace

void configure_render_threads(const RenderThreads& settings) {
    Pool& p = pool();
    p.want_threads.store(settings.threads);
    p.want_in_flight.store(settings.in_flight);
    p.worker_priority.store(settings.worker_priority);
}

RenderThreads render_threads_settings() {
    const Pool& p = pool();
    return {p.want_threads.load(), p.want_in_flight.load(), p.worker_priority.load()};
}

std::int32_t render_thread_count() { return resolve_threads(pool().want_threads.load()); }

bool pool_takes_rows() { return render_thread_count() > 1 || pool().want_in_flight.load(); }

namespace {

void set_workers_class(Pool& p, ULONG priority_class) {
    std::lock_guard<std::mutex> guard(p.tids_lock);
    for (const TID tid : p.tids) DosSetPriority(PRTYS_THREAD, priority_class, 0, tid);
}

}  // namespace

void pool_raise_workers() { set_workers_class(pool(), PRTYC_REGULAR); }

void pool_lower_workers() {
    Pool& p = pool();
    set_workers_class(p, p.worker_priority.load());
}

void pool_settle() {
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    close_ahead(p);
}

void pool_render_row(const RowSetup& row) {
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    const std::int32_t threads = render_thread_count();
    const std::int32_t workers = ready_workers(p, threads - 1);
    const std::int32_t width = row.x_last_i + 1;
    p.threads.store(workers + 1, std::memory_order_relaxed);

    std::uint32_t tag = 0;
    const Job* first_ahead = p.ahead_count > 0 ? &p.jobs[ring(p.ahead[0])] : nullptr;
    if (first_ahead != nullptr && same_row_setup(first_ahead->row, row) &&
        first_ahead->in_flight == p.want_in_flight.load() &&
        same_pixel_inputs(first_ahead->inputs, read_pixel_inputs())) {
        // The first row started ahead is this one, under the same settings:
        // its points so far are this row's, and its set-up values are the
        // state's already. From here on its points read the state.
        tag = p.ahead[0];
        std::copy(p.ahead + 1, p.ahead + p.ahead_count, p.ahead);
        --p.ahead_count;
        apply_row_setup(row);
        p.live[ring(tag)].store(true, std::memory_order_release);
        if (workers > 0 && work_open(p)) wake_workers(p);
    } else {
        close_ahead(p);
        apply_row_setup(row);
        if (width > p.slot_count) {
            // Once no claimed point is on its way, no thread holds the old slots.
            settle_all(p);
            p.slot_count = std::max(width, 2 * p.slot_count);
            for (RowBuffers& b : p.buffers) {
                b.slots = std::make_unique<Slot[]>(static_cast<std::size_t>(p.slot_count));
                b.marks = std::make_unique<ChunkMark[]>(static_cast<std::size_t>(p.slot_count));
            }
        }
        tag = open_row(p, row, true, nullptr, false);
    }

    Storer storer{row, p.buffers[ring(tag)].slots.get(), p.buffers[ring(tag)].marks.get(), tag, width};
    Job job;
    bool may_start_ahead = workers > 0;
    auto waiting_since = std::chrono::steady_clock::now();
    auto waited = std::chrono::steady_clock::duration::zero();
    bool waiting = false;
    for (std::uint32_t spins = 1;; ++spins) {
        if (engine_stopping()) {
            give_up_rows(p, tag);
            return;
        }
        storer.flush();
        // Once every chunk is claimed (by whomever, this thread included),
        // the workers that run dry go on with the next rows.
        if (may_start_ahead && !work_open(p)) may_start_ahead = start_ahead(p, row);
        if (storer.stored == width) break;
        // Nothing to store. With workers, the stores come first: the drawing
        // thread takes a small chunk only when it has waited a while for
        // them, that is when they cannot keep it busy. Alone, it computes the
        // whole row in one go.
        if (!waiting) {
            waiting = true;
            waiting_since = std::chrono::steady_clock::now();
            waited = waited.zero();
        } else if (spins % 8 == 0) {
            waited = std::chrono::steady_clock::now() - waiting_since;
        }
        // Orbits switched on during the row: this thread takes the rest of
        // the row at once and draws it one pixel at a time, as the user
        // watches; only the chunks already out with workers go without.
        const bool orbits = state.orbits.load() != 0;
        Claim c;
        if ((workers == 0 || orbits || waited > kHelpAfter) && word_tag(p.claim.load(std::memory_order_relaxed)) == tag &&
            try_claim(p, c, workers > 0 ? kMinChunk : 0xFFFF, orbits)) {
            run_claims(p, c, job, drawing_escape, &storer, workers == 0);
            waiting = false;
            continue;
        }
        // Everything is claimed; the next pixel is on its way from a worker.
        spin_pause();
        if (waited > kDrawingSpin) {
            std::this_thread::yield();   // a worker may be waiting for this core
        }
    }
    state.column = width;
}
