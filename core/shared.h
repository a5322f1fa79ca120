// Shared<T>: a field that more than one thread reads or writes.
//
// The program shares its one state record between the main, drawing, sleeper
// and colorer threads without a lock; all it asks is that every value is read
// and written as a whole. A relaxed atomic gives exactly that and nothing
// more, and on x86-64 costs no more than a plain load or store for the
// scalar types. Shared<T> lets such a field be used like a plain one.
#pragma once

#include <atomic>

template <class T>
class Shared {
public:
    constexpr Shared() noexcept : value_(T{}) {}
    constexpr Shared(T v) noexcept : value_(v) {}  // NOLINT: used like the plain field
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    T load() const noexcept { return value_.load(std::memory_order_relaxed); }
    void store(T v) noexcept { value_.store(v, std::memory_order_relaxed); }

    // Stores desired only if the field still holds expected; true when it did.
    // The renderer's row end uses it so that a restart made meanwhile is kept.
    bool compare_and_set(T expected, T desired) noexcept {
        return value_.compare_exchange_strong(expected, desired, std::memory_order_relaxed);
    }

    operator T() const noexcept { return load(); }  // NOLINT: used like the plain field
    Shared& operator=(T v) noexcept {
        store(v);
        return *this;
    }

private:
    std::atomic<T> value_;
};
