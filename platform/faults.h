// Fault injection for tests: make a named service fail on its next call.
//
// A test says PlatformFailNext("WinCreateStdWindow") and the next call of
// that service fails as it would on a real error (a null handle, FALSE or an
// error code), once. Services check with platform_take_fault at their start.
// Only tests call PlatformFailNext; without it nothing ever fails on purpose.
#pragma once

// The next call of the service named (its API name, e.g. "DosCreateThread") fails.
void PlatformFailNext(const char* service);
// Forgets every pending fault.
void PlatformClearFaults();
// True, once, when a fault is pending for this service; consumes it.
bool platform_take_fault(const char* service);
