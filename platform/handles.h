// HandleTable<T>: the objects behind one kind of handle.
//
// Handles are numbers, never pointers: a handle carries its kind in the top
// byte and a serial number below it, and serial numbers are never reused, so
// a stale handle, or one of another kind, finds nothing instead of a freed or
// foreign object. Lookups hand out shared ownership, so an object stays alive
// while a call on another thread still uses it after its handle was released.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/api/types.h"

enum class HandleKind : std::uint8_t {
    anchor = 1, queue, window, ps, dc, bitmap, mutex, file, pointer, switch_entry,
};

template <class T>
class HandleTable {
public:
    explicit HandleTable(HandleKind kind) : kind_(kind) {}

    LHANDLE add(std::shared_ptr<T> object) {
        const LHANDLE h = (static_cast<LHANDLE>(kind_) << 56) | next_serial();
        std::lock_guard<std::mutex> g(lock_);
        objects_.emplace(h, std::move(object));
        return h;
    }
    std::shared_ptr<T> get(LHANDLE h) const {
        std::lock_guard<std::mutex> g(lock_);
        auto it = objects_.find(h);
        return it == objects_.end() ? nullptr : it->second;
    }
    // Removes the handle; returns the object (null when the handle was not live).
    std::shared_ptr<T> remove(LHANDLE h) {
        std::lock_guard<std::mutex> g(lock_);
        auto it = objects_.find(h);
        if (it == objects_.end()) return nullptr;
        auto object = std::move(it->second);
        objects_.erase(it);
        return object;
    }
    template <class F>
    void for_each(F f) const {  // f(handle, object) under the table's lock: keep it short
        std::lock_guard<std::mutex> g(lock_);
        for (const auto& [h, o] : objects_) f(h, o);
    }
    void clear() {
        std::unordered_map<LHANDLE, std::shared_ptr<T>> gone;
        {
            std::lock_guard<std::mutex> g(lock_);
            gone.swap(objects_);
        }
    }

private:
    static LHANDLE next_serial() {
        static std::atomic<LHANDLE> serial{0};
        return ++serial;
    }
    HandleKind kind_;
    mutable std::mutex lock_;
    std::unordered_map<LHANDLE, std::shared_ptr<T>> objects_;
};
