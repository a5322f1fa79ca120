// The control model of a dialog: one record per template item with what the
// control shows (text, check, slider arm, scale texts, ticks), its radio
// group, and the rules of automatic check boxes and radio buttons.
#include "platform/win/controls.h"

namespace {

ControlKind kind_of(const DialogItemTemplate& t) {
    switch (t.window_class) {
    case WC_ENTRYFIELD: return ControlKind::entry_field;
    case WC_SLIDER: return ControlKind::slider;
    case WC_BUTTON:
        switch (t.style & 0x000F) {
        case BS_PUSHBUTTON: return ControlKind::push_button;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX: return ControlKind::check_box;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return ControlKind::radio_button;
        default: return ControlKind::other;
        }
    case WC_STATIC:
        switch (t.style & 0x00FF) {
        case SS_TEXT: return ControlKind::static_text;
        case SS_GROUPBOX: return ControlKind::group_box;
        case SS_ICON: return ControlKind::icon;
        case SS_FGNDRECT:
        case SS_HALFTONERECT:
        case SS_BKGNDRECT:
        case SS_FGNDFRAME:
        case SS_HALFTONEFRAME:
        case SS_BKGNDFRAME: return ControlKind::frame;
        default: return ControlKind::other;
        }
    default: return ControlKind::other;
    }
}

bool valid(const ControlModel& m, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < m.controls.size();
}

bool is_slider(const ControlModel& m, int index) {
    return valid(m, index) && m.controls[index].kind == ControlKind::slider;
}

}  // namespace

ControlModel control_model_from_template(const DialogTemplate& t, HMODULE module) {
    ControlModel m;
    m.module = module;
    m.dialog_template = &t;
    for (const DialogItemTemplate& item : t.items) {
        Control c;
        c.kind = kind_of(item);
        c.window_class = item.window_class;
        c.id = item.id;
        c.style = item.style;
        c.x = item.x;
        c.y = item.y;
        c.cx = item.cx;
        c.cy = item.cy;
        c.text = item.text ? item.text : "";
        const int index = static_cast<int>(m.controls.size());
        c.group = (index == 0 || (item.style & WS_GROUP)) ? index : m.controls.back().group;
        if (item.window_class == WC_BUTTON) {
            const ULONG type = item.style & 0x000F;
            c.automatic = type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON;
            c.is_default = c.kind == ControlKind::push_button && (item.style & BS_DEFAULT);
            c.is_help = c.kind == ControlKind::push_button && (item.style & BS_HELP);
        }
        c.icon_id = item.icon_id;
        c.highlight_background = item.highlight_background;
        if (c.kind == ControlKind::slider) c.increments = item.slider.usScale1Increments;
        m.controls.push_back(std::move(c));
    }
    return m;
}

int control_index_of_id(const ControlModel& m, ULONG id) {
    int first_static = -1;
    for (std::size_t i = 0; i < m.controls.size(); ++i) {
        const Control& c = m.controls[i];
        if (c.id != id) continue;
        if (c.window_class != WC_STATIC) return static_cast<int>(i);
        if (first_static < 0) first_static = static_cast<int>(i);
    }
    return first_static;
}

int control_default_button(const ControlModel& m) {
    for (std::size_t i = 0; i < m.controls.size(); ++i)
        if (m.controls[i].is_default) return static_cast<int>(i);
    return -1;
}

std::vector<int> control_set_text(ControlModel& m, int index, const std::string& text) {
    if (!valid(m, index) || m.controls[index].text == text) return {};
    m.controls[index].text = text;
    return {index};
}

std::vector<int> control_set_check(ControlModel& m, int index, bool on) {
    std::vector<int> changed;
    if (!valid(m, index)) return changed;
    Control& c = m.controls[index];
    if (c.kind != ControlKind::check_box && c.kind != ControlKind::radio_button) return changed;
    if (c.checked != on) {
        c.checked = on;
        changed.push_back(index);
    }
    // An automatic radio button that goes on takes the mark from the others of its group.
    if (on && c.kind == ControlKind::radio_button && c.automatic) {
        for (std::size_t i = 0; i < m.controls.size(); ++i) {
            Control& o = m.controls[i];
            if (static_cast<int>(i) == index || o.group != c.group || o.kind != ControlKind::radio_button)
                continue;
            if (o.checked) {
                o.checked = false;
                changed.push_back(static_cast<int>(i));
            }
        }
    }
    return changed;
}

std::vector<int> control_click(ControlModel& m, int index) {
    if (!valid(m, index) || !m.controls[index].automatic) return {};
    const Control& c = m.controls[index];
    if (c.kind == ControlKind::check_box) return control_set_check(m, index, !c.checked);
    if (c.kind == ControlKind::radio_button) return control_set_check(m, index, true);
    return {};
}

bool control_slider_set_scale_text(ControlModel& m, int index, int tick, const std::string& text) {
    if (!is_slider(m, index)) return false;
    Control& c = m.controls[index];
    if (tick < 0 || tick >= c.increments) return false;
    c.scale_text[tick] = text;
    return true;
}

bool control_slider_set_tick_size(ControlModel& m, int index, int tick, int size) {
    if (!is_slider(m, index)) return false;
    Control& c = m.controls[index];
    if (tick == SMA_SETALLTICKS) {
        for (int t = 0; t < c.increments; ++t) c.tick_size[t] = size;
        return true;
    }
    if (tick < 0 || tick >= c.increments) return false;
    c.tick_size[tick] = size;
    return true;
}

bool control_slider_set_arm(ControlModel& m, int index, int position) {
    if (!is_slider(m, index)) return false;
    Control& c = m.controls[index];
    if (position < 0 || position >= c.increments) return false;
    c.arm = position;
    return true;
}
