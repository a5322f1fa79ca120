// One colour-cycling step over the palette.
#include "colour/cycling.h"

#include <cstdint>
#include <mutex>

#include "colour/palette_lock.h"
#include "core/state.h"

namespace {

struct ChannelRule {
    int shift;       // where the channel sits in 0x00RRGGBB
    int rise;        // step while rising
    int fall;        // step while falling
    int turn_high;   // a rising channel at or above this turns
    int turn_low;    // a falling channel at or below this turns
};

constexpr ChannelRule kRed{16, 3, 2, 252, 3};
constexpr ChannelRule kGreen{8, 5, 4, 250, 5};
constexpr ChannelRule kBlue{0, 7, 6, 248, 7};

// Moves one channel of entry by a step, turning it first where it must;
// falling is the channel's direction flag (0 rising, 1 falling).
std::uint32_t step_channel(std::uint32_t entry, std::int32_t& falling, const ChannelRule& rule) {
    const int value = static_cast<int>((entry >> rule.shift) & 0xFFu);
    const bool turns = falling != 0 ? value <= rule.turn_low : value >= rule.turn_high;
    if (turns) {
        falling = 1 - falling;
    }
    const int moved = falling != 0 ? value - rule.fall : value + rule.rise;
    return static_cast<std::uint32_t>(moved) << rule.shift;
}

}  // namespace

void cycle_step() {
    std::lock_guard<std::mutex> hold(palette_lock());
    const std::int32_t used = palette_entries_used();
    for (std::int32_t i = 1; i < used; ++i) {
        const std::uint32_t entry = state.palette[i];  // read once, written once
        state.palette[i] = step_channel(entry, state.cycle_dir_r[i], kRed) |
                           step_channel(entry, state.cycle_dir_g[i], kGreen) |
                           step_channel(entry, state.cycle_dir_b[i], kBlue);
    }
}
