// Mutex semaphores: an owner thread and a request count, names process-wide.
//
// The program uses them as start gates: the main thread creates and requests
// each gate, the workers request it (and so wait) and release it at once, and
// the first sizing of the window releases the main thread's hold. Names are
// compared without regard to case; a second creation of a name fails. The
// owner may request again and must release as often.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <unistd.h>

#include "platform/api/dos.h"
#include "platform/dos/base_internal.h"
#include "platform/faults.h"
#include "platform/handles.h"

namespace {

struct MutexSem {
    std::string key;  // the upper-cased name, empty when unnamed
    std::mutex lock;
    std::condition_variable released;
    TID owner = 0;    // 0: not owned
    ULONG count = 0;  // the owner's requests not yet released
    bool closed = false;
    ULONG opens = 1;  // guarded by the table's lock
};

struct SemTable {
    std::mutex lock;  // guards the handle table and the names
    HandleTable<MutexSem> handles{HandleKind::mutex};
    std::map<std::string, HMTX> names;
};

// Never destroyed: threads may still wait on a gate while the process exits.
SemTable& table() {
    static SemTable* t = new SemTable;
    return *t;
}

std::string name_key(PCSZ name) {
    std::string k = name ? name : "";
    for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return k;
}

std::shared_ptr<MutexSem> find(HMTX h) {
    auto& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    return t.handles.get(h);
}

}  // namespace

APIRET DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL32 fState) {
    (void)flAttr;  // every semaphore is visible to the whole process
    if (platform_take_fault("DosCreateMutexSem")) return ERROR_NOT_ENOUGH_MEMORY;
    if (phmtx == nullptr) return ERROR_INVALID_PARAMETER;
    auto sem = std::make_shared<MutexSem>();
    sem->key = name_key(pszName);
    if (fState) {
        sem->owner = platform_current_tid();
        sem->count = 1;
    }
    auto& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    if (!sem->key.empty() && t.names.count(sem->key)) return ERROR_DUPLICATE_NAME;
    const HMTX h = t.handles.add(sem);
    if (!sem->key.empty()) t.names[sem->key] = h;
    *phmtx = h;
    return NO_ERROR;
}

APIRET DosOpenMutexSem(PCSZ pszName, PHMTX phmtx) {
    if (platform_take_fault("DosOpenMutexSem")) return ERROR_NOT_ENOUGH_MEMORY;
    if (phmtx == nullptr) return ERROR_INVALID_PARAMETER;
    auto& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    HMTX h = *phmtx;
    if (pszName != nullptr && *pszName != '\0') {
        auto it = t.names.find(name_key(pszName));
        if (it == t.names.end()) return ERROR_SEM_NOT_FOUND;
        h = it->second;
    }
    auto sem = t.handles.get(h);
    if (!sem) return ERROR_INVALID_HANDLE;
    ++sem->opens;
    *phmtx = h;
    return NO_ERROR;
}

APIRET DosCloseMutexSem(HMTX hmtx) {
    if (platform_take_fault("DosCloseMutexSem")) return ERROR_INVALID_HANDLE;
    std::shared_ptr<MutexSem> sem;
    {
        auto& t = table();
        std::lock_guard<std::mutex> g(t.lock);
        sem = t.handles.get(hmtx);
        if (!sem) return ERROR_INVALID_HANDLE;
        if (--sem->opens > 0) return NO_ERROR;
        t.handles.remove(hmtx);
        if (!sem->key.empty()) t.names.erase(sem->key);
    }
    {
        std::lock_guard<std::mutex> g(sem->lock);
        sem->closed = true;
    }
    sem->released.notify_all();  // waiters give up with ERROR_INVALID_HANDLE
    return NO_ERROR;
}

APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout) {
    if (platform_take_fault("DosRequestMutexSem")) return ERROR_TIMEOUT;
    auto sem = find(hmtx);
    if (!sem) return ERROR_INVALID_HANDLE;
    const TID me = platform_current_tid();
    std::unique_lock<std::mutex> g(sem->lock);
    if (sem->owner == me) {
        if (sem->count == 0xFFFFFFFFu) return ERROR_TOO_MANY_SEM_REQUESTS;
        ++sem->count;
        return NO_ERROR;
    }
    auto free_or_closed = [&] { return sem->owner == 0 || sem->closed; };
    if (ulTimeout == SEM_INDEFINITE_WAIT) {
        sem->released.wait(g, free_or_closed);
    } else if (!sem->released.wait_for(g, std::chrono::milliseconds(ulTimeout), free_or_closed)) {
        return ERROR_TIMEOUT;
    }
    if (sem->closed) return ERROR_INVALID_HANDLE;
    sem->owner = me;
    sem->count = 1;
    return NO_ERROR;
}

APIRET DosReleaseMutexSem(HMTX hmtx) {
    if (platform_take_fault("DosReleaseMutexSem")) return ERROR_NOT_OWNER;
    auto sem = find(hmtx);
    if (!sem) return ERROR_INVALID_HANDLE;
    {
        std::lock_guard<std::mutex> g(sem->lock);
        if (sem->owner != platform_current_tid() || sem->count == 0) return ERROR_NOT_OWNER;
        if (--sem->count > 0) return NO_ERROR;
        sem->owner = 0;
    }
    sem->released.notify_one();
    return NO_ERROR;
}

APIRET DosQueryMutexSem(HMTX hmtx, PPID ppid, PTID ptid, PULONG pulCount) {
    if (platform_take_fault("DosQueryMutexSem")) return ERROR_INVALID_HANDLE;
    auto sem = find(hmtx);
    if (!sem) return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> g(sem->lock);
    if (ppid) *ppid = sem->owner ? static_cast<PID>(getpid()) : 0;
    if (ptid) *ptid = sem->owner;
    if (pulCount) *pulCount = sem->count;
    return NO_ERROR;
}
