// Threads: creation on native threads, their ids, priorities, waiting for one
// to end, ending one, and sleeping (on a test's clock when one is set, see
// sleep_clock.h).
//
// Ids are the program's: the main thread (the one whose kernel id is the
// process id) is 1, the others 2, 3, ... in the order DosCreateThread made
// them or, for a thread made some other way, the order they first asked for
// their id. Threads run detached; a record per thread tells DosWaitThread
// when it has ended, so nothing is left joinable at exit and a thread nobody
// waits for ends with the process.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/api/dos.h"
#include "platform/dos/base_internal.h"
#include "platform/dos/sleep_clock.h"
#include "platform/faults.h"

namespace {

constexpr std::size_t min_stack = 1u << 20;

struct ThreadRecord {
    TID tid = 0;
    PFNTHREAD entry = nullptr;
    ULONG arg = 0;
    pthread_t handle{};
    std::mutex lock;
    std::condition_variable ended_cv;
    bool ended = false;
};

struct ThreadTable {
    std::mutex lock;
    std::map<TID, std::shared_ptr<ThreadRecord>> threads;  // made by us, not yet waited for
    TID next_tid = 2;
};

// Never destroyed: threads may still run while static objects are torn down.
ThreadTable& table() {
    static ThreadTable* t = new ThreadTable;
    return *t;
}

thread_local TID current_tid = 0;
thread_local bool in_trampoline = false;

// Thrown by DosExit(EXIT_THREAD), caught where the thread began.
struct ThreadExit {};

pid_t kernel_tid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

void* trampoline(void* p) {
    // The record is shared with the table until DosWaitThread takes it out.
    std::shared_ptr<ThreadRecord> rec = *static_cast<std::shared_ptr<ThreadRecord>*>(p);
    delete static_cast<std::shared_ptr<ThreadRecord>*>(p);
    current_tid = rec->tid;
    in_trampoline = true;
    try {
        rec->entry(rec->arg);
    } catch (const ThreadExit&) {
    }
    in_trampoline = false;
    {
        std::lock_guard<std::mutex> g(rec->lock);
        rec->ended = true;
    }
    rec->ended_cv.notify_all();
    return nullptr;
}

// What DosSleep sleeps on: null for the real clock.
std::atomic<PlatformSleep> sleep_clock{nullptr};

}  // namespace

TID platform_current_tid() {
    if (current_tid != 0) return current_tid;
    if (kernel_tid() == getpid()) {
        current_tid = 1;
    } else {
        auto& t = table();
        std::lock_guard<std::mutex> g(t.lock);
        current_tid = t.next_tid++;
    }
    return current_tid;
}

APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG param, ULONG flag, ULONG cbStack) {
    if (platform_take_fault("DosCreateThread")) return ERROR_NOT_ENOUGH_MEMORY;
    if (ptid == nullptr || pfn == nullptr) return ERROR_INVALID_PARAMETER;
    if (flag & CREATE_SUSPENDED) return ERROR_INVALID_PARAMETER;  // no caller suspends

    platform_current_tid();  // the creator numbers itself before its child
    auto rec = std::make_shared<ThreadRecord>();
    rec->entry = pfn;
    rec->arg = param;

    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return ERROR_NOT_ENOUGH_MEMORY;
    // The size asked for is a minimum: the program asks for 8192 bytes, far
    // less than the C library's thread-local storage and a sanitizer's frames
    // take (both live on the thread's stack), so a thread gets at least the
    // system's default stack.
    std::size_t platform_default = 0;
    pthread_attr_getstacksize(&attr, &platform_default);
    const long page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
    std::size_t stack = std::max({static_cast<std::size_t>(cbStack), platform_default, min_stack});
    stack = (stack + page - 1) / page * page;
    pthread_attr_setstacksize(&attr, stack);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);

    auto& t = table();
    int rc;
    {
        // Numbered and recorded under the lock, so ids follow creation order
        // and DosWaitThread finds the thread as soon as its id is known.
        std::lock_guard<std::mutex> g(t.lock);
        rec->tid = t.next_tid;
        auto* arg = new std::shared_ptr<ThreadRecord>(rec);
        rc = pthread_create(&rec->handle, &attr, trampoline, arg);
        if (rc != 0) {
            delete arg;
        } else {
            ++t.next_tid;
            t.threads[rec->tid] = rec;
        }
    }
    pthread_attr_destroy(&attr);
    if (rc != 0) return rc == EAGAIN ? ERROR_TOO_MANY_THREADS : ERROR_NOT_ENOUGH_MEMORY;
    *ptid = rec->tid;
    return NO_ERROR;
}

APIRET DosSetPriority(ULONG scope, ULONG ulClass, LONG delta, ULONG PorTid) {
    if (platform_take_fault("DosSetPriority")) return ERROR_INVALID_PARAMETER;
    (void)delta;  // a change within the class has no counterpart here
    if (ulClass > PRTYC_FOREGROUNDSERVER) return ERROR_INVALID_PCLASS;
    if (ulClass == PRTYC_NOCHANGE) return NO_ERROR;
    pthread_t target = pthread_self();
    if (scope == PRTYS_THREAD) {
        if (PorTid != 0 && PorTid != platform_current_tid()) {
            auto& t = table();
            std::lock_guard<std::mutex> g(t.lock);
            auto it = t.threads.find(PorTid);
            if (it == t.threads.end()) return ERROR_INVALID_THREADID;
            std::lock_guard<std::mutex> rg(it->second->lock);
            if (it->second->ended) return ERROR_INVALID_THREADID;
            target = it->second->handle;
        }
    } else if (scope != PRTYS_PROCESS && scope != PRTYS_PROCESSTREE) {
        return ERROR_INVALID_SCOPE;
    }
    // Linux schedules threads, not processes: a process-wide change applies to
    // the calling thread, which is what a single-threaded caller means.
    const int policy = ulClass == PRTYC_IDLETIME ? SCHED_IDLE : SCHED_OTHER;
    sched_param param{};
    param.sched_priority = 0;
    const int rc = pthread_setschedparam(target, policy, &param);
    if (rc == 0) return NO_ERROR;
    if (rc == EPERM) return ERROR_ACCESS_DENIED;
    if (rc == ESRCH) return ERROR_INVALID_THREADID;
    return ERROR_INVALID_PARAMETER;
}

APIRET DosWaitThread(PTID ptid, ULONG option) {
    if (platform_take_fault("DosWaitThread")) return ERROR_INVALID_THREADID;
    if (ptid == nullptr) return ERROR_INVALID_PARAMETER;
    if (option != DCWW_WAIT && option != DCWW_NOWAIT) return ERROR_INVALID_PARAMETER;
    if (*ptid == platform_current_tid()) return ERROR_INVALID_THREADID;  // would wait forever
    auto& t = table();
    std::shared_ptr<ThreadRecord> rec;
    {
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.threads.find(*ptid);
        if (it == t.threads.end()) return ERROR_INVALID_THREADID;
        rec = it->second;
    }
    {
        std::unique_lock<std::mutex> g(rec->lock);
        if (option == DCWW_NOWAIT && !rec->ended) return ERROR_THREAD_NOT_TERMINATED;
        rec->ended_cv.wait(g, [&] { return rec->ended; });
    }
    std::lock_guard<std::mutex> g(t.lock);
    // Two waiters for one thread: the first to get here takes the record.
    auto it = t.threads.find(*ptid);
    if (it == t.threads.end() || it->second != rec) return ERROR_INVALID_THREADID;
    t.threads.erase(it);
    return NO_ERROR;
}

void DosExit(ULONG action, ULONG result) {
    if (action == EXIT_THREAD) {
        if (in_trampoline) throw ThreadExit{};
        // The main thread ending ends the program; any other thread not made
        // by DosCreateThread just ends.
        if (platform_current_tid() == 1) {
            std::fflush(nullptr);
            std::exit(static_cast<int>(result));
        }
        pthread_exit(nullptr);
    }
    std::fflush(nullptr);
    std::exit(static_cast<int>(result));
}

void platform_sleep_clock(PlatformSleep sleep) { sleep_clock.store(sleep, std::memory_order_release); }

APIRET DosSleep(ULONG msec) {
    if (platform_take_fault("DosSleep")) return ERROR_INVALID_PARAMETER;
    if (msec == 0) {
        std::this_thread::yield();
    } else if (const PlatformSleep sleep = sleep_clock.load(std::memory_order_acquire)) {
        sleep(msec);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(msec));
    }
    return NO_ERROR;
}
