// Painting: invalidation from any thread, WinBeginPaint/WinEndPaint, window
// presentation spaces and the window rectangle. The spaces themselves and
// every drawing call are the graphics layer's (surface.h); a window only hands
// out spaces on its own surface.
#include <set>

#include "platform/faults.h"
#include "platform/win/window_internal.h"

using namespace win;

namespace {

// Spaces made by WinBeginPaint, which WinEndPaint releases.
std::mutex paint_lock;
std::set<HPS> paint_spaces;

void invalidate_tree(const std::shared_ptr<Window>& w, bool children) {
    invalidate(*w);
    if (!children) return;
    std::vector<HWND> kids;
    {
        std::lock_guard<std::mutex> g(tree_lock());
        kids = w->children;
    }
    for (HWND c : kids)
        if (auto cw = get_window(c)) invalidate_tree(cw, true);
}

}  // namespace

BOOL WinInvalidateRect(HWND hwnd, PRECTL, BOOL fIncludeChildren) {
    if (platform_take_fault("WinInvalidateRect")) return FALSE;
    auto w = get_window(hwnd);
    if (!w) return FALSE;
    // The whole window, whatever rectangle is given: every paint of the
    // program repaints everything.
    invalidate_tree(w, fIncludeChildren != FALSE);
    return TRUE;
}

HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint) {
    if (platform_take_fault("WinBeginPaint")) return 0;
    auto w = get_window(hwnd);
    if (!w) return 0;
    validate(*w);
    if (prclPaint) *prclPaint = RECTL{0, 0, w->cx.load(), w->cy.load()};
    if (hps) return hps;
    const HPS ps = gpi_create_window_ps(w->graphics);
    if (ps) {
        std::lock_guard<std::mutex> g(paint_lock);
        paint_spaces.insert(ps);
    }
    return ps;
}

BOOL WinEndPaint(HPS hps) {
    if (platform_take_fault("WinEndPaint")) return FALSE;
    {
        std::lock_guard<std::mutex> g(paint_lock);
        // A space the caller gave to WinBeginPaint stays the caller's.
        if (paint_spaces.erase(hps) == 0) return hps ? TRUE : FALSE;
    }
    return gpi_release_window_ps(hps);
}

HPS WinGetPS(HWND hwnd) {
    if (platform_take_fault("WinGetPS")) return 0;
    auto w = get_window(hwnd);
    if (!w) return 0;
    return gpi_create_window_ps(w->graphics);
}

BOOL WinReleasePS(HPS hps) {
    if (platform_take_fault("WinReleasePS")) return FALSE;
    {
        std::lock_guard<std::mutex> g(paint_lock);
        paint_spaces.erase(hps);
    }
    return gpi_release_window_ps(hps);
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest) {
    if (platform_take_fault("WinQueryWindowRect")) return FALSE;
    if (!prclDest) return FALSE;
    auto w = get_window(hwnd);
    if (!w) return FALSE;
    *prclDest = RECTL{0, 0, w->cx.load(), w->cy.load()};
    return TRUE;
}
