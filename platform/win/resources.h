// Resource formats: menus, accelerator tables, string tables, dialog
// templates and icons, as data that the program hands to the platform.
//
// A module's resources are registered once (WinRegisterModuleResources) and
// then found by id, as a frame finds its menu, accelerators and icon and as
// WinDlgBox and WinLoadString find theirs. Module 0 is the program's own.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/api.h"

struct MenuItemTemplate {
    USHORT style = MIS_TEXT;          // MIS_TEXT, MIS_SEPARATOR, MIS_SUBMENU ...
    USHORT attribute = 0;             // MIA_CHECKED, MIA_DISABLED ...
    USHORT id = MIT_NONE;
    const char* text = nullptr;       // "~" marks the mnemonic letter
    std::vector<MenuItemTemplate> submenu;
};

struct MenuTemplate {
    ULONG id = 0;
    std::vector<MenuItemTemplate> items;
};

struct AcceleratorEntry {
    USHORT flags = 0;                 // AF_VIRTUALKEY, AF_CHAR, AF_SHIFT ...
    USHORT key = 0;                   // VK_F1 ... or a character
    USHORT command = 0;               // the WM_COMMAND id
};

struct AcceleratorTable {
    ULONG id = 0;
    std::vector<AcceleratorEntry> entries;
};

struct StringResource {
    ULONG id = 0;
    const char* text = "";
};

// One control of a dialog template. Positions and sizes are dialog units,
// origin at the bottom-left of the dialog.
struct DialogItemTemplate {
    ULONG window_class = 0;           // WC_BUTTON, WC_STATIC, WC_ENTRYFIELD, WC_SLIDER
    const char* text = "";
    ULONG style = 0;                  // WS_*, BS_*, SS_*, ES_*, SLS_*, DT_*
    LONG x = 0, y = 0, cx = 0, cy = 0;
    ULONG id = 0;
    SLDCDATA slider{};                // control data of a slider
    USHORT icon_id = 0;               // SS_ICON: the icon resource shown
    LONG highlight_background = -1;   // presentation colour of selected text's background, 0xRRGGBB; -1 the usual
};

struct DialogTemplate {
    ULONG id = 0;
    const char* title = "";
    ULONG style = 0;                  // WS_* and FS_* of the frame
    ULONG frame_flags = 0;            // FCF_TITLEBAR, FCF_SYSMENU ...
    LONG x = 0, y = 0, cx = 0, cy = 0;
    const char* font = nullptr;       // presentation font, for example "8.Helv"
    std::vector<DialogItemTemplate> items;
};

struct IconResource {
    ULONG id = 0;
    int width = 0, height = 0;
    const std::uint32_t* pixels = nullptr;  // 0xAARRGGBB, top row first
};

struct ResourceModule {
    std::vector<MenuTemplate> menus;
    std::vector<AcceleratorTable> accelerators;
    std::vector<StringResource> strings;
    std::vector<DialogTemplate> dialogs;
    std::vector<IconResource> icons;
};

// Our addition: makes the resources of module hmod known (0 for the
// program's own); a later call for the same module replaces them, null
// forgets them. The module must live as long as it is registered.
void WinRegisterModuleResources(HMODULE hmod, const ResourceModule* module);
const ResourceModule* WinQueryModuleResources(HMODULE hmod);

// Look-ups by id in a registered module; null when the module or the id is unknown.
const MenuTemplate* platform_find_menu(HMODULE hmod, ULONG id);
const AcceleratorTable* platform_find_accelerators(HMODULE hmod, ULONG id);
const StringResource* platform_find_string(HMODULE hmod, ULONG id);
const DialogTemplate* platform_find_dialog(HMODULE hmod, ULONG id);
const IconResource* platform_find_icon(HMODULE hmod, ULONG id);
