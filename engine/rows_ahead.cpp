// The row pool's rows in flight (rows_ahead.h): the ring of jobs, the next
// rows started ahead, their adoption, closing and settling.
#include "engine/rows_ahead.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "core/state.h"
#include "engine/render_pixels.h"
#include "engine/render_pool_internal.h"

namespace row_pool {

namespace {

// Notes a row taken off the claim word (`old` its last value) as closed: its
// claimed points are left to run out, settle waits for them. A row that was
// not the open one was claimed whole.
void note_closed(Pool& p, std::uint64_t old, std::uint32_t tag) {
    p.dropped[ring(tag)].store(true, std::memory_order_relaxed);
    p.unsettled[ring(tag)] = tag;
    p.unsettled_claimed[ring(tag)] = word_tag(old) == tag ? word_next(old) : p.jobs[ring(tag)].row.x_last_i + 1;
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

}  // namespace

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
    job.codes = p.buffers[ring(tag)].codes.get();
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

std::uint32_t take_up_ahead(Pool& p, const RowSetup& row, bool with_workers) {
    const Job* first_ahead = p.ahead_count > 0 ? &p.jobs[ring(p.ahead[0])] : nullptr;
    if (first_ahead == nullptr || !same_row_setup(first_ahead->row, row) ||
        first_ahead->in_flight != p.want_in_flight.load() ||
        !same_pixel_inputs(first_ahead->inputs, read_pixel_inputs())) {
        return 0;
    }
    // The first row started ahead is this one, under the same settings:
    // its points so far are this row's, and its set-up values are the
    // state's already. From here on its points read the state.
    const std::uint32_t tag = p.ahead[0];
    std::copy(p.ahead + 1, p.ahead + p.ahead_count, p.ahead);
    --p.ahead_count;
    apply_row_setup(row);
    p.live[ring(tag)].store(true, std::memory_order_release);
    if (with_workers && work_open(p)) wake_workers(p);
    return tag;
}

}  // namespace row_pool
