// The colorer thread: a cycling step every 2523 ms while cycling is on, each
// shown at once by a repaint.
//
// Kept apart from cycle_step so that code using only the step does not pull
// in the base services.
#include "colour/cycling.h"
#include "core/state.h"

namespace {

constexpr ULONG kCycleIntervalMs = 2523;

}  // namespace

void colorer_thread(ULONG) {
    // Start-up holds the gate until the palette and the image exist.
    DosRequestMutexSem(state.sem_colorer, SEM_INDEFINITE_WAIT);
    DosReleaseMutexSem(state.sem_colorer);
    for (;;) {
        DosSleep(kCycleIntervalMs);
        if (state.cycling != 0) {  // read once per pass
            cycle_step();
            WinInvalidateRect(state.hwnd_client, nullptr, FALSE);
        }
    }
}
