// Menus: the menu model built from a menu template, and the menu window's
// procedure, which answers MM_SETITEMATTR and MM_QUERYITEMATTR on it and tells
// the display of every attribute it sets.
#include "platform/faults.h"
#include "platform/win/window_internal.h"

namespace {

MenuItem item_from_template(const MenuItemTemplate& t) {
    MenuItem item;
    item.style = t.style;
    item.attribute = t.attribute;
    item.id = t.id;
    item.text = t.text ? t.text : "";
    for (const auto& s : t.submenu) item.submenu.push_back(item_from_template(s));
    return item;
}

template <class Items>
auto find_in(Items& items, USHORT id, bool deep) -> decltype(&items[0]) {
    for (auto& item : items)
        if (item.id == id) return &item;
    if (!deep) return nullptr;
    for (auto& item : items)
        if (auto found = find_in(item.submenu, id, true)) return found;
    return nullptr;
}

}  // namespace

MenuModel menu_model_from_template(const MenuTemplate& t) {
    MenuModel m;
    for (const auto& item : t.items) m.items.push_back(item_from_template(item));
    return m;
}

MenuItem* menu_find_item(MenuModel& menu, USHORT id, bool search_submenus) {
    return find_in(menu.items, id, search_submenus);
}

const MenuItem* menu_find_item(const MenuModel& menu, USHORT id, bool search_submenus) {
    return find_in(menu.items, id, search_submenus);
}

namespace win {

MRESULT menu_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto w = get_window(hwnd);
    auto frame = w ? get_window(w->parent) : nullptr;
    if (!frame || !frame->frame) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    MenuModel& menu = frame->frame->menu_model;
    const USHORT id = SHORT1FROMMP(mp1);
    const bool deep = SHORT2FROMMP(mp1) != 0;
    switch (msg) {
    case MM_SETITEMATTR: {
        MenuItem* item = menu_find_item(menu, id, deep);
        if (!item) return MRFROMLONG(FALSE);
        const USHORT mask = SHORT1FROMMP(mp2);
        const USHORT value = SHORT2FROMMP(mp2);
        // Only the bits of the mask change: the program clears a check mark
        // with a value whose other bits are set.
        item->attribute = static_cast<USHORT>((item->attribute & ~mask) | (value & mask));
        platform_display().menu_item_changed(frame->hwnd, id, item->attribute);
        return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMATTR: {
        const MenuItem* item = menu_find_item(menu, id, deep);
        if (!item) return MRFROMLONG(0);
        return MRFROMSHORT(static_cast<USHORT>(item->attribute & SHORT1FROMMP(mp2)));
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace win
