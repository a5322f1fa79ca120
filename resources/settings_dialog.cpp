// Dialog 20, "SETTINGS": the view bounds, perturbation, iteration limit,
// bailout and inside colour at the top; the sphere switches and radius in the
// middle; the 3-D switch, ceiling, autoscale and the three rotation sliders at
// the bottom. Positions and sizes are dialog units, origin at the
// bottom-left, in the order the dialog was laid out; the order fixes the
// groups (a control without WS_GROUP joins the group before it), which is what
// keeps 632/633 and 530/531 together as radio pairs.
#include "resources/settings_dialog.h"

#include "resources/ids.h"

namespace {

// Entry fields: tab stops with a margin, scrolling when the text is longer.
constexpr ULONG kEntry = ES_LEFT | ES_AUTOSCROLL | ES_MARGIN | WS_TABSTOP | WS_VISIBLE;
constexpr ULONG kEntryNoMargin = ES_LEFT | ES_AUTOSCROLL | WS_TABSTOP | WS_VISIBLE;
// The formula name, formula and hint fields, each its own group.
constexpr ULONG kCentredEntry = ES_CENTER | ES_AUTOSCROLL | ES_MARGIN | WS_GROUP | WS_TABSTOP | WS_VISIBLE;

// Labels: static texts with mnemonics, vertically centred. A label starts a
// group of its own unless it sits inside a radio or slider group.
constexpr ULONG kLabel = SS_TEXT | DT_VCENTER | DT_MNEMONIC | WS_VISIBLE;
constexpr ULONG kRightLabel = kLabel | DT_RIGHT | WS_GROUP;
constexpr ULONG kLeftLabel = kLabel | DT_LEFT | WS_GROUP;
constexpr ULONG kCentredLabel = kLabel | DT_CENTER | WS_GROUP;
constexpr ULONG kRightLabelInGroup = kLabel | DT_RIGHT;
constexpr ULONG kLeftLabelInGroup = kLabel | DT_LEFT;

constexpr ULONG kGroupBox = SS_GROUPBOX | WS_GROUP | WS_VISIBLE;
constexpr ULONG kFrame = SS_FGNDFRAME | WS_GROUP | WS_VISIBLE;   // rules and rectangles

constexpr ULONG kCheckBox = BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP | WS_VISIBLE;
constexpr ULONG kFirstRadio = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE;
constexpr ULONG kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;

constexpr ULONG kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
constexpr ULONG kDefaultButton = kButton | BS_DEFAULT;
constexpr ULONG kHelpButton = kButton | BS_HELP;

// Horizontal, aligned to the bottom, arrow buttons at the left; not a tab stop.
constexpr ULONG kSlider = SLS_HORIZONTAL | SLS_BOTTOM | SLS_BUTTONSLEFT | WS_VISIBLE;

SLDCDATA angle_scale() {
    SLDCDATA data;
    data.usScale1Increments = kAngleIncrements;
    data.usScale1Spacing = 0;   // the control spaces the increments itself
    data.usScale2Increments = kAngleIncrements;
    data.usScale2Spacing = 0;
    return data;
}

DialogItemTemplate item(ULONG window_class, const char* text, ULONG style, LONG x, LONG y, LONG cx,
                        LONG cy, ULONG id) {
    return DialogItemTemplate{window_class, text, style, x, y, cx, cy, id, {}, 0};
}

DialogItemTemplate highlighted_black(DialogItemTemplate item) {
    item.highlight_background = 0x000000;
    return item;
}

DialogItemTemplate slider(const char* text, LONG x, LONG y, LONG cx, LONG cy, ULONG id) {
    return DialogItemTemplate{WC_SLIDER, text, kSlider, x, y, cx, cy, id, angle_scale(), 0};
}

}  // namespace

DialogTemplate settings_dialog_template() {
    DialogTemplate d;
    d.id = IDD_SETTINGS;
    d.title = "SETTINGS";
    d.style = FS_DLGBORDER | WS_CLIPSIBLINGS | WS_SAVEBITS;
    d.frame_flags = FCF_TITLEBAR | FCF_SYSMENU;
    d.x = 31;
    d.y = 8;
    d.cx = 410;
    d.cy = 251;
    d.font = "8.Helv";
    d.items = {
        item(WC_ENTRYFIELD, "XL", kEntry, 34, 205, 60, 10, IDC_XL),
        item(WC_ENTRYFIELD, "XR", kEntry, 34, 190, 61, 10, IDC_XR),
        item(WC_ENTRYFIELD, "YB", kEntry, 33, 175, 61, 10, IDC_YB),
        item(WC_ENTRYFIELD, "YT", kEntry, 34, 160, 60, 10, IDC_YT),
        item(WC_ENTRYFIELD, "REALDX", kEntry, 209, 205, 61, 10, IDC_REALDX),
        item(WC_ENTRYFIELD, "IMAGDY", kEntry, 209, 190, 60, 10, IDC_IMAGDY),
        item(WC_ENTRYFIELD, "MAXITER", kEntry, 209, 175, 59, 10, IDC_MAXITER),
        item(WC_ENTRYFIELD, "BAILOUT", kEntry, 209, 160, 59, 10, IDC_BAILOUT),
        item(WC_ENTRYFIELD, "1", kEntry, 344, 205, 27, 10, IDC_INSIDE),
        item(WC_ENTRYFIELD, "1.0", kEntryNoMargin, 208, 124, 27, 9, IDC_RADIUS),
        item(WC_ENTRYFIELD, "50.0", kEntry, 21, 68, 35, 11, IDC_CEILING),
        item(WC_BUTTON, "OK", kDefaultButton, 6, 4, 51, 14, DID_OK),
        item(WC_BUTTON, "Cancel", kButton, 71, 4, 51, 14, DID_CANCEL),
        item(WC_BUTTON, "Help", kHelpButton, 134, 3, 51, 14, IDC_SETTINGS_HELP),
        highlighted_black(item(WC_ENTRYFIELD, "NAME", kCentredEntry, 99, 240, 100, 10, IDC_FRACTAL_NAME)),
        item(WC_ENTRYFIELD, "FORMULA", kCentredEntry, 99, 225, 100, 10, IDC_FORMULA_TEXT),
        item(WC_ENTRYFIELD, "EXAMPLE", kCentredEntry, 227, 231, 64, 10, IDC_EXAMPLE_TEXT),
        item(WC_STATIC, "XL =", kRightLabel, 7, 205, 19, 8, 112),
        item(WC_STATIC, "XR =", kRightLabel, 7, 190, 19, 8, 113),
        item(WC_STATIC, "YB =", kRightLabel, 7, 175, 19, 8, 114),
        item(WC_STATIC, "YT =", kRightLabel, 6, 160, 20, 8, 115),
        item(WC_STATIC, "Bailout =", kRightLabel, 154, 160, 50, 10, 116),
        item(WC_STATIC, "Maxiter =", kRightLabel, 154, 175, 50, 8, 117),
        item(WC_STATIC, "Imag Pert. (dY) =", kRightLabel, 119, 190, 85, 8, 118),
        item(WC_STATIC, "Real Pert. (dX) =", kRightLabel, 119, 205, 85, 8, 119),
        item(WC_STATIC, "Hint Perturbation", kCentredLabel, 224, 242, 70, 8, 120),
        item(WC_STATIC, "Box Coordinates", kCentredLabel, 7, 222, 65, 8, 121),
        // The box is too small for its text; the label 111 names it.
        item(WC_BUTTON, "spherical", kCheckBox, 9, 137, 7, 7, IDC_SPHERICAL),
        item(WC_BUTTON, "dlga180", kFirstRadio, 71, 131, 9, 8, IDC_HEMISPHERE),
        item(WC_BUTTON, "dlga360", kRadio, 71, 119, 7, 6, IDC_FULL_SPHERE),
        item(WC_STATIC, "Radius =", kRightLabelInGroup, 157, 124, 45, 8, 110),
        item(WC_STATIC, "Sphere", kLeftLabel, 23, 137, 29, 8, 111),
        item(WC_STATIC, "Covers 180", kLeftLabelInGroup, 82, 131, 52, 8, 106),
        item(WC_STATIC, "Covers 360", kLeftLabelInGroup, 83, 118, 50, 8, 107),
        item(WC_STATIC, "hemi / full", kGroupBox, 69, 114, 66, 35, 108),
        // Below the lower edge, out of sight: not tab stops either, so the
        // keyboard cannot reach them.
        item(WC_BUTTON, "OK", kDefaultButton & ~WS_TABSTOP, 33, -18, 51, 14, 101),
        item(WC_BUTTON, "Cancel", kButton & ~WS_TABSTOP, 87, -18, 51, 14, 102),
        item(WC_BUTTON, "Help", kHelpButton & ~WS_TABSTOP, 141, -18, 51, 14, 105),
        slider("phi", 114, 32, 280, 20, IDC_PHI),
        slider("beta", 113, 58, 280, 20, IDC_BETA),
        slider("alpha", 113, 84, 280, 18, IDC_ALPHA),
        item(WC_BUTTON, "usepotential", kCheckBox, 321, 164, 8, 8, IDC_USEPOTENTIAL),
        item(WC_STATIC, "Alpha", kRightLabelInGroup, 87, 88, 23, 8, 125),
        item(WC_STATIC, "Beta", kRightLabelInGroup, 91, 63, 20, 7, 126),
        item(WC_STATIC, "Phi", kRightLabelInGroup, 93, 39, 16, 6, 127),
        item(WC_STATIC, "Inside =", kRightLabel | WS_TABSTOP, 309, 206, 30, 8, 128),
        item(WC_STATIC, "Ceiling Ht.", kCentredLabel, 20, 81, 36, 7, 130),
        item(WC_STATIC, "Sample", kFrame, 3, 151, 405, 2, 131),
        item(WC_STATIC, "Sample", kFrame, 0, 109, 409, 2, 132),
        item(WC_STATIC, "Sample", kFrame, 1, 24, 408, 1, 133),
        item(WC_STATIC, "Sample", kFrame, 312, 153, 96, 30, 134),
        item(WC_BUTTON, "3d", kCheckBox, 9, 94, 8, 8, IDC_THREE_D),
        item(WC_STATIC, "3-D", kLeftLabel, 23, 93, 27, 8, 21),
        item(WC_STATIC, "Use Potential", kLeftLabelInGroup, 331, 164, 45, 8, IDC_USEPOTENTIAL),
        item(WC_BUTTON, "Yes", kRadio, 20, 42, 28, 9, IDC_AUTOSCALE_YES),
        item(WC_BUTTON, "No", kRadio, 20, 30, 25, 10, IDC_AUTOSCALE_NO),
        item(WC_STATIC, "Autoscale", kGroupBox, 18, 30, 56, 30, 22),
    };
    return d;
}
