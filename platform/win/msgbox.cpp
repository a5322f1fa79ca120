// Message boxes: WinMessageBox shows the box through the display and runs the
// nested loop, so the owner's messages go on, until the display answers.
#include "platform/faults.h"
#include "platform/win/window_internal.h"

using namespace win;

ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle) {
    if (platform_take_fault("WinMessageBox")) return MBID_ERROR;
    auto q = current_queue();
    if (!q) return MBID_ERROR;  // a box needs a queue to wait on
    Modal m;
    m.queue = q;
    const ULONG token = register_modal(&m);
    MessageBoxInfo info;
    info.token = token;
    info.parent = hwndParent;
    info.owner = hwndOwner;
    info.text = pszText ? pszText : "";
    info.caption = pszCaption ? pszCaption : "";
    info.id = idWindow;
    info.style = flStyle;
    if (!platform_display().message_box_shown(info)) {
        unregister_modal(token);
        return MBID_ERROR;
    }
    const bool quit = modal_loop(*q, m.done);
    unregister_modal(token);
    platform_display().message_box_closed(token);
    if (!m.done.load() && quit) return MBID_CANCEL;  // the program is ending
    return m.result.load();
}

void platform_message_box_answer(ULONG token, ULONG mbid) {
    answer_modal(token, [mbid](Modal& m) { m.result = mbid; });
}
