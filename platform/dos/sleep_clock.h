// A test clock for DosSleep. The program sleeps for real; a test may hand
// the sleeping to a function of its own, typically one that waits until the
// test has moved a virtual clock on by the time asked, so that a thread with
// a period of seconds runs step by step in no time, and its period can be
// checked exactly.
#pragma once

#include "platform/api/types.h"

using PlatformSleep = void (*)(ULONG msec);

// From now on every DosSleep of more than 0 ms, on any thread, calls sleep
// with the time asked instead of sleeping; null brings the real sleep back
// (for calls made after it). DosSleep(0) yields either way.
void platform_sleep_clock(PlatformSleep sleep);
