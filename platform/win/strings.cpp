// Strings: WinLoadString from a registered module's string table.
#include "platform/faults.h"
#include "platform/win/window_internal.h"

// Copies the string with this id, cut to fit, and returns the count copied; the buffer is emptied
// first, so failures leave "".
LONG WinLoadString(HAB, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer) {
    if (pchBuffer && cchMax > 0) pchBuffer[0] = '\0';
    if (platform_take_fault("WinLoadString")) return 0;
    const StringResource* s = platform_find_string(hmod, id);
    if (!s) return 0;
    return win::copy_text(s->text ? s->text : "", cchMax, pchBuffer);
}
