// The colorer thread: it waits at its gate, then makes one cycling step per
// 2523 ms wake while cycling is on, and none while it is off.
//
// The thread never ends, so it has this test program to itself. The waits are
// bounded and follow the thread's own period; nothing here measures speed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "colour/cycling.h"
#include "core/state.h"
#include "platform/api.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kPeriod = 2523ms;

// Waits (at most `limit`) until palette entry 1 is no longer `from`.
bool changes_within(std::uint32_t from, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (state.palette[1] != from) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

TEST(ColorerThread, WaitsAtItsGateThenStepsWhileCyclingIsOn) {
    reload_state();
    state.ncolors = 16;
    state.cycling = 1;
    ASSERT_EQ(DosCreateMutexSem("\\SEM32\\COLORER", &state.sem_colorer, 0, TRUE), NO_ERROR);
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(&tid, colorer_thread, 0, CREATE_READY, 8192), NO_ERROR);

    // Held gate: more than a period passes without a step.
    EXPECT_FALSE(changes_within(0x000000, kPeriod + 500ms));

    // Open gate: the first step comes within a period, and it is one step.
    ASSERT_EQ(DosReleaseMutexSem(state.sem_colorer), NO_ERROR);
    ASSERT_TRUE(changes_within(0x000000, kPeriod + 2000ms));
    EXPECT_EQ(state.palette[1], 0x030507u);
    EXPECT_EQ(state.palette[0], 0u);

    // Cycling off: the thread keeps waking but changes nothing. A step already
    // begun may still finish, so start from what the palette shows then.
    state.cycling = 0;
    std::this_thread::sleep_for(100ms);
    const std::uint32_t settled = state.palette[1];
    EXPECT_FALSE(changes_within(settled, kPeriod + 500ms));
}

}  // namespace
