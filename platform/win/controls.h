// The models that every display shows and the core keeps: a frame's menu and
// a dialog's controls.
//
// Both are built from resource templates when the frame or the dialog is made
// and then change only through the core (MM_SETITEMATTR for menu attributes;
// WinSetDlgItemText, WinSendDlgItemMsg and the display's reports of user input
// for controls). A display reads them on the thread that owns the window (the
// UI thread) and is told of every change the core makes (display.h), so it
// never has to guess: a check mark changes only when the model says so.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/api.h"
#include "platform/win/resources.h"

// ---- Menus -----------------------------------------------------------------

struct MenuItem {
    USHORT style = MIS_TEXT;      // MIS_TEXT, MIS_SEPARATOR, MIS_SUBMENU ...
    USHORT attribute = 0;         // MIA_CHECKED, MIA_DISABLED ...
    USHORT id = MIT_NONE;
    std::string text;             // "~" marks the mnemonic letter
    std::vector<MenuItem> submenu;
};

struct MenuModel {
    std::vector<MenuItem> items;  // the menu bar, in template order
};

MenuModel menu_model_from_template(const MenuTemplate& t);
// The first item with this id: the bar's own items first, then (when
// search_submenus) depth first through the submenus. Null when none.
MenuItem* menu_find_item(MenuModel& menu, USHORT id, bool search_submenus);
const MenuItem* menu_find_item(const MenuModel& menu, USHORT id, bool search_submenus);

// ---- Dialog controls ---------------------------------------------------------

enum class ControlKind {
    entry_field,
    check_box,
    radio_button,
    push_button,
    static_text,   // SS_TEXT; "~" in the text marks a mnemonic when DT_MNEMONIC is set
    group_box,     // SS_GROUPBOX: a titled rectangle
    frame,         // SS_FGNDFRAME/SS_HALFTONEFRAME/SS_BKGNDFRAME and the filled rects: lines and rectangles
    icon,          // SS_ICON: icon_id names the icon resource
    slider,
    other,
};

struct Control {
    ControlKind kind = ControlKind::other;
    ULONG window_class = 0;       // WC_BUTTON, WC_STATIC ... as in the template
    ULONG id = 0;
    ULONG style = 0;              // the template's style bits (WS_*, BS_*, SS_*, ES_*, SLS_*, DT_*)
    LONG x = 0, y = 0, cx = 0, cy = 0;   // dialog units, origin at the dialog's bottom-left
    HWND hwnd = 0;                // the control's window
    std::string text;             // window text: entry contents, button and label texts
    int group = 0;                // index of the control that starts its group (WS_GROUP)

    // Buttons.
    bool checked = false;         // check boxes and radio buttons
    bool automatic = false;       // BS_AUTOCHECKBOX, BS_AUTORADIOBUTTON: a click changes the check
    bool is_default = false;      // BS_DEFAULT: pressed by Enter
    bool is_help = false;         // BS_HELP: a press sends WM_HELP instead of WM_COMMAND

    // Entry fields: the user changed the text since the last EM_QUERYCHANGED.
    bool edited = false;

    USHORT icon_id = 0;           // SS_ICON
    LONG highlight_background = -1;   // 0xRRGGBB behind selected text; -1 the usual

    // Sliders: arm and ticks count in increments 0 .. increments - 1.
    int increments = 0;           // SLDCDATA usScale1Increments
    int arm = 0;                  // the arm position
    std::map<int, std::string> scale_text;  // tick -> text shown at it
    std::map<int, int> tick_size;           // tick -> length in pixels (0: no tick)
};

struct ControlModel {
    HWND dialog = 0;
    HMODULE module = 0;                     // where icons of SS_ICON statics are found
    const DialogTemplate* dialog_template = nullptr;
    std::vector<Control> controls;          // in template order
};

// One control per template item, groups from WS_GROUP in template order.
ControlModel control_model_from_template(const DialogTemplate& t, HMODULE module);
// The control that id addresses: the first one with that id that is not a
// static (a label may share its check box's id; the check box wins), else the
// first static with it. -1 when none.
int control_index_of_id(const ControlModel& m, ULONG id);
// The index of the first BS_DEFAULT push button, -1 when none.
int control_default_button(const ControlModel& m);

// Changes of the model. Each returns the indices whose shown state changed
// (the control itself and, for a radio button switched on, the others of its
// group that it switched off), so the caller can tell the display.
std::vector<int> control_set_text(ControlModel& m, int index, const std::string& text);
std::vector<int> control_set_check(ControlModel& m, int index, bool on);
// A user's click on a check box or radio button (automatic ones change their
// check; others do not).
std::vector<int> control_click(ControlModel& m, int index);

// Slider settings; false when the tick or position lies outside the scale.
bool control_slider_set_scale_text(ControlModel& m, int index, int tick, const std::string& text);
bool control_slider_set_tick_size(ControlModel& m, int index, int tick, int size);  // tick SMA_SETALLTICKS: all
bool control_slider_set_arm(ControlModel& m, int index, int position);
