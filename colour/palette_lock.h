// The lock that keeps whole-palette writes apart.
//
// The Map and Complement commands (main thread) and a cycling step (colorer
// thread) each rewrite many palette entries; without a lock a step could read
// an entry, the command write it, and the step then write the stepped old
// colour over the new one. Each of those three holds this lock over its loop,
// so each sees and leaves a whole palette. Painting reads the entries without
// it: every entry is a whole 32-bit value, and a paint may show a palette
// half way through a change until the next paint.
#pragma once

#include <cstdint>
#include <mutex>

std::mutex& palette_lock();

// The palette entries in use: ncolors, but never more than the palette holds.
std::int32_t palette_entries_used();
