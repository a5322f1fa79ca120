// The row pool: workers, the hand-out of a row's columns in chunks, the
// drawing thread's in-order stores. The rows in flight and the next rows
// started ahead are rows_ahead.h's; the records both share are in
// render_pool_internal.h.
//
// A row is one job, known by a tag (the low bits of its generation). The
// drawing thread writes the job, then opens the row by storing the claim
// word: the tag, the next unclaimed column and the row's width. Threads
// claim chunks by compare-exchange on that word, compute their points with
// several in flight (point_lanes.h) and plan each pixel: its code (two
// bytes, all a flat pixel needs) and, for a surface or sphere pixel and the
// chunk's last, its whole plan in its slot. When the last point of a chunk
// is done, the thread publishes the chunk by storing the row's tag into the
// flag at the chunk's first column (its end is noted beside it). Handing
// over whole chunks keeps the lines with the thread that writes them until
// they are complete: a flag per pixel would have the drawing thread pull
// each line across while it is still being written. A worker's chunks are
// as long as about 8 microseconds of its points (from 32 to 256 columns), so
// that cheap points do not have every thread queue at the claim word. The
// drawing thread stores the chunks in column order as they are published
// and, when it has waited a while for the next one, takes a small chunk
// itself.
//
// No thread touches a job or a slot except for points it claimed and has not
// yet published, so once every claimed point of a row is published the
// drawing thread may rewrite them.
//
// Nothing here is ever freed: the workers may still be waiting in the pool
// while the process ends.
//
// Sections:
//   settings     the pool's constants, the pool, the cores
//   claims       claiming a chunk from the claim word
//   stores       the drawing thread's stores, in column order
//   chunks       computing and publishing claimed chunks
//   workers      the workers' loop, waking them, making them
//   interface    render_pool.h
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
#include "engine/render_pool_internal.h"
#include "engine/rows_ahead.h"

namespace {

using namespace row_pool;

// ---- settings ----

constexpr int kLanes = 4;                 // points in flight per thread
constexpr std::int32_t kMinChunk = 32;     // columns
constexpr std::int32_t kChunksPerThread = 2;
// A worker's chunks are at least as long as it takes about kChunkWorkNs to
// compute, up to kMostFloor columns: cheap points in small chunks would have
// the threads queue up at the claim word.
constexpr std::int64_t kChunkWorkNs = 8000;
constexpr std::int32_t kMostFloor = 256;
constexpr ULONG kWorkerStack = 65536;
// How long a worker spins for the next row before it sleeps, how long the
// drawing thread waits for the next pixel before it computes, and before it
// lets others run first.
constexpr auto kWorkerSpin = std::chrono::microseconds(200);
constexpr auto kHelpAfter = std::chrono::microseconds(2);
constexpr auto kDrawingSpin = std::chrono::microseconds(50);
// After DosCreateThread fails, rows before the next attempt.
constexpr std::int32_t kRetryRows = 1024;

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

// ---- claims ----

struct Claim {
    std::uint32_t tag = 0;
    std::int32_t begin = 0, end = 0;
};

// Claims the next chunk, of at most `largest` columns and, unless fewer
// are left, at least `floor`; with `rest`, every column left.
bool try_claim(Pool& p, Claim& out, std::int32_t largest = 0xFFFF, bool rest = false,
               std::int32_t floor = kMinChunk) {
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
            rest ? left : std::min({left, largest, std::max(floor, left / (kChunksPerThread * threads))});
        if (p.claim.compare_exchange_weak(w, w + (static_cast<std::uint64_t>(size) << 16),
                                          std::memory_order_acq_rel, std::memory_order_acquire)) {
            out.tag = word_tag(w);
            out.begin = next;
            out.end = next + size;
            return true;
        }
    }
}

// A worker's pace: the time from one of its claims to the next, over the
// columns of the first, is what a column costs it now (the claims of one
// run follow each other without a wait); its floor is the chunk that takes
// about kChunkWorkNs at that cost.
struct Pace {
    std::int64_t last_ns = 0;
    std::int32_t last_size = 0;   // 0: no claim of this run yet
    std::int32_t floor = kMinChunk;

    void claimed(std::int32_t size) {
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        if (last_size > 0) {
            const std::int64_t per_column = std::max<std::int64_t>(1, (now - last_ns) / last_size);
            floor = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(kChunkWorkNs / per_column, kMinChunk, kMostFloor));
        }
        last_ns = now;
        last_size = size;
    }
    void run_ended() { last_size = 0; }
};

thread_local Pace worker_pace;

// Claims the worker's next chunk at its pace.
bool claim_paced(Pool& p, Claim& out) {
    if (!try_claim(p, out, 0xFFFF, false, worker_pace.floor)) return false;
    worker_pace.claimed(out.end - out.begin);
    return true;
}

// ---- stores ----

// The drawing thread's stores, in column order, a published chunk at a time.
struct Storer {
    const RowSetup& row;
    const PixelCode* codes;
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
            for (std::int32_t i = stored; i < end; i += 32) __builtin_prefetch(codes + i);
            // A surface or sphere row hands over its plans whole.
            if (code_path(codes[stored]) != PixelPath::flat) {
                for (std::int32_t i = stored; i < end; i += 4) __builtin_prefetch(slots + i);
            }
            store_pixels(row, stored, end, codes + stored, slots + stored);
            stored = end;
        }
    }
};

// ---- chunks ----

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
    // Hands over the column's plan: its code, and its slot where the drawing
    // thread reads that (store_pixels); publishes the chunk after its last.
    void finish(const Job& job, std::int32_t column, const PixelPlan& plan) {
        for (int i = 0; i < count; ++i) {
            Entry& e = entries[i];
            if (column < e.begin || column >= e.end) continue;
            job.codes[column] = pixel_code(plan);
            if (plan.path != PixelPath::flat || column == e.end - 1) job.slots[column] = plan;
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
            if (!(storer != nullptr ? try_claim(pool, c) : claim_paced(pool, c))) {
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
        const PixelPlan plan = live ? plan_pixel(job.row, column, value, potential)
                                    : plan_pixel(job.inputs, job.row, column, value, potential);
        open.finish(job, column, plan);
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

// ---- workers ----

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
        if (index < p.active.load(std::memory_order_acquire) && claim_paced(p, c)) {
            run_claims(p, c, job, escape, nullptr, true);
            worker_pace.run_ended();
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

thread_local engine_loop::EscapeTest drawing_escape;

}  // namespace

// ---- interface ----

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

    std::uint32_t tag = take_up_ahead(p, row, workers > 0);
    if (tag == 0) {
        close_ahead(p);
        apply_row_setup(row);
        if (width > p.slot_count) {
            // Once no claimed point is on its way, no thread holds the old slots.
            settle_all(p);
            p.slot_count = std::max(width, 2 * p.slot_count);
            for (RowBuffers& b : p.buffers) {
                b.codes = std::make_unique<PixelCode[]>(static_cast<std::size_t>(p.slot_count));
                b.slots = std::make_unique<Slot[]>(static_cast<std::size_t>(p.slot_count));
                b.marks = std::make_unique<ChunkMark[]>(static_cast<std::size_t>(p.slot_count));
            }
        }
        tag = open_row(p, row, true, nullptr, false);
    }

    Storer storer{row, p.buffers[ring(tag)].codes.get(), p.buffers[ring(tag)].slots.get(),
                  p.buffers[ring(tag)].marks.get(), tag, width};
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
