// The critical section: one process-wide exclusion that the renderer takes
// around every pixel store, so its uncontended path must cost next to nothing.
//
// A futex word (0 free, 1 held, 2 held with waiters) taken with one
// compare-exchange and given back with one exchange; the thread that holds it
// may enter again, and must leave as often. The atomics carry acquire and
// release order, so ThreadSanitizer sees the exclusion as a lock. It takes no
// injected faults: its callers never look at its result, and a fault check
// would double its cost.
#include <atomic>
#include <cerrno>
#include <climits>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/api/dos.h"

namespace {

std::atomic<int> word{0};
// The holder, by the address of a per-thread byte: only the holder ever
// stores its own address here, so a thread that reads its own address knows
// it holds the section.
std::atomic<const void*> holder{nullptr};
int depth = 0;  // touched only by the holder
thread_local char self_mark;

void futex_wait(int expected) {
    syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}
void futex_wake_one() {
    syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void lock_slow() {
    // A short spin first: the holder usually stores one pixel and leaves.
    for (int i = 0; i < 100; ++i) {
        int c = word.load(std::memory_order_relaxed);
        if (c == 0 && word.compare_exchange_weak(c, 1, std::memory_order_acquire)) return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    while (word.exchange(2, std::memory_order_acquire) != 0) futex_wait(2);
}

}  // namespace

APIRET DosEnterCritSec() {
    const void* me = &self_mark;
    if (holder.load(std::memory_order_relaxed) == me) {
        if (depth == INT_MAX) return ERROR_INVALID_FUNCTION;  // nesting overflow
        ++depth;
        return NO_ERROR;
    }
    int expected = 0;
    if (!word.compare_exchange_strong(expected, 1, std::memory_order_acquire)) lock_slow();
    holder.store(me, std::memory_order_relaxed);
    depth = 1;
    return NO_ERROR;
}

APIRET DosExitCritSec() {
    if (holder.load(std::memory_order_relaxed) != &self_mark) return ERROR_NOT_OWNER;
    if (--depth > 0) return NO_ERROR;
    holder.store(nullptr, std::memory_order_relaxed);
    if (word.exchange(0, std::memory_order_release) == 2) futex_wake_one();
    return NO_ERROR;
}
