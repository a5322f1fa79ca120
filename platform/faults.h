// Fault injection for tests: make a named service fail on its next call.
//
// A test says platform_fail_next("WinCreateStdWindow") and the next call of
// that service fails as it would on a real error (a null handle, FALSE or an
// error code), once. Services check with platform_take_fault at their start.
// Only tests call platform_fail_next; without it nothing ever fails on purpose.
#pragma once

// The next call of the service named (its API name, e.g. "DosCreateThread") fails.
void platform_fail_next(const char* service);
// Forgets every pending fault.
void platform_clear_faults();
// True, once, when a fault is pending for this service; consumes it.
bool platform_take_fault(const char* service);
