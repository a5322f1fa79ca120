// The worker threads that start-up creates besides the colorer: the drawing
// thread, which renders the picture, asks for a repaint of what it has
// computed and rests once the picture is finished, and the sleeper, which
// asks for a repaint every three seconds; the start gates they pass; and the
// drawing thread's stop.
#include "app/threads.h"

#include <chrono>
#include <cstdint>

#include "core/state.h"
#include "engine/render.h"

namespace {

constexpr ULONG kSleeperIntervalMs = 3000;
// How long a resting drawing thread waits before it looks at its queue and
// compares the inputs itself; a change reported by render_wake ends it at once.
constexpr ULONG kRestCheckMs = 250;
// The least time between two repaints asked for while rows arrive (about 30
// a second); the end of a pass asks at once.
constexpr auto kPromptPaintInterval = std::chrono::milliseconds(33);
constexpr ULONG kNotStopped = 35;   // any message id but the stop message
constexpr TID kMainThread = 1;

void open_gate(HMTX gate) {
    PID process = 0;
    TID owner = 0;
    ULONG count = 0;
    DosQueryMutexSem(gate, &process, &owner, &count);
    if (owner == kMainThread && count > 0) {
        DosReleaseMutexSem(gate);
    }
}

// The drawing thread's repaints of the rows it has computed. Display/Orbits
// is left as it is: a paint there wipes the orbits to black.
class PromptPaints {
public:
    void after_row() {
        if (state.orbits.load() != 0 || state.show_image.load() == 0) return;
        const std::uint64_t passes = render_passes_completed();
        const auto now = std::chrono::steady_clock::now();
        if (passes == passes_ && now - last_ < kPromptPaintInterval) return;
        passes_ = passes;
        last_ = now;
        WinInvalidateRect(state.hwnd_client, nullptr, FALSE);
    }

private:
    std::uint64_t passes_ = render_passes_completed();
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace

void pass_gate(HMTX gate) {
    DosRequestMutexSem(gate, SEM_INDEFINITE_WAIT);
    DosReleaseMutexSem(gate);
}

void open_gates() {
    open_gate(state.sem_startup);
    open_gate(state.sem_sleeper);
    open_gate(state.sem_colorer);
}

void prepare_drawing_stop() { render_resume(); }

void stop_drawing() {
    render_stop();
    // The thread raises itself should it take its idle class after this.
    if (state.tid_draw != 0) DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, state.tid_draw);
}

void drawing_thread(ULONG) {
    DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 0);
    if (render_stopping()) DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    state.draw_hmq = hmq;   // from here on the destroy handling can post the stop
    const HPS hps = WinGetPS(state.hwnd_client);
    GpiSavePS(hps);   // the thread draws nothing with it

    pass_gate(state.sem_startup);

    state.draw_qmsg.msg = kNotStopped;
    PromptPaints paints;
    // Without a queue nothing could ever stop this thread: it then draws nothing.
    while (hmq != 0 && state.draw_qmsg.msg != kStopDrawing) {
        if (render_resting()) {
            render_rest(kRestCheckMs);   // ends at a change or the stop
        } else {
            render_row();
            paints.after_row();
        }
        WinPeekMsg(hab, &state.draw_qmsg, 0, 0, 0, PM_REMOVE);   // other messages are dropped
    }

    GpiRestorePS(hps, -1);
    WinReleasePS(hps);
    WinReleasePS(state.hps_client);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    DosExit(EXIT_THREAD, 0);
}

void sleeper_thread(ULONG) {
    pass_gate(state.sem_sleeper);
    for (;;) {
        DosSleep(kSleeperIntervalMs);
        WinInvalidateRect(state.hwnd_client, nullptr, FALSE);
    }
}
