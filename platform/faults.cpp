// Pending faults by service name; see faults.h.
#include "platform/faults.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace {

// Counts faults per service name under one mutex; an atomic flag, updated under that mutex
// whenever the counts change, lets a take return without locking while nothing is pending.
std::mutex fault_lock;
std::map<std::string, int> pending;
std::atomic<bool> any_pending{false};  // keeps the common case to one load

}  // namespace

void platform_fail_next(const char* service) {
    std::lock_guard<std::mutex> g(fault_lock);
    ++pending[service];
    any_pending = true;
}

void platform_clear_faults() {
    std::lock_guard<std::mutex> g(fault_lock);
    pending.clear();
    any_pending = false;
}

bool platform_take_fault(const char* service) {
    if (!any_pending.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> g(fault_lock);
    auto it = pending.find(service);
    if (it == pending.end()) return false;
    // Two requests for one service allow two takes; erasing at 0 keeps pending.empty() right for
    // the flag.
    if (--it->second == 0) pending.erase(it);
    any_pending = !pending.empty();
    return true;
}
