// Menu 256 and accelerator table 256 of the main window.
//
// Every item is text unless it is a separator; the marked items are the ones
// the program starts with checked, which is what its state records at start.
// An item's text may end in a tab and the key that does the same, which the
// menu shows at its right: the key itself is the client window's to handle.
#include "resources/ids.h"
#include "resources/program_resources.h"

namespace {

MenuItemTemplate item(std::uint16_t id, const char* text, USHORT attribute = 0) {
    return MenuItemTemplate{MIS_TEXT, attribute, id, text, {}};
}

MenuItemTemplate separator() {
    return MenuItemTemplate{MIS_SEPARATOR, MIA_DISABLED, IDM_SEPARATOR, nullptr, {}};
}

MenuItemTemplate submenu(std::uint16_t id, const char* text, std::vector<MenuItemTemplate> items) {
    return MenuItemTemplate{static_cast<USHORT>(MIS_TEXT | MIS_SUBMENU), 0, id, text, std::move(items)};
}

MenuTemplate build_menu() {
    return MenuTemplate{
        ID_MAIN_RESOURCES,
        {
            submenu(IDM_FRACTAL, "~Fractal",
                    {
                        item(IDM_MANDEL, "~Mandel", MIA_CHECKED),
                        item(IDM_LAMBDA, "~Lambda"),
                        item(IDM_CMPLXNEWT, "~CmplxNewt"),
                        item(IDM_JULIA, "~Julia"),
                        item(IDM_CMPLXMAN, "Cm~plxMan"),
                        item(IDM_MAGNETJ1, "Ma~gnetj1"),
                        item(IDM_TETRATION, "~Tetration"),
                        item(IDM_SPIDER, "~Spider"),
                        separator(),
                        item(IDM_RESET, "~Reset"),
                        separator(),
                        item(IDM_SAVE_BMP, "S~ave as BMP..."),
                        item(IDM_SAVE_PNG, "Save as P~NG..."),
                        item(IDM_OPEN_PARAMS, "~Open Parameters..."),
                        item(IDM_VIEW_BMP, "~View BMP..."),
                        item(IDM_UNVIEW_BMP, "~Unview BMP"),
                        separator(),
                        item(IDM_EXIT, "E~xit"),
                    }),
            submenu(IDM_DISPLAY, "~Display",
                    {
                        item(IDM_IMAGE, "~Image", MIA_CHECKED),
                        item(IDM_ORBITS, "~Orbits"),
                        separator(),
                        item(IDM_FIX_COLORS, "~Fix Colors", MIA_CHECKED),
                        item(IDM_CHANGE_COLORS, "~Change Colors"),
                        separator(),
                        item(IDM_BACK, "~Back\tBackspace"),
                        item(IDM_FORWARD, "Fo~rward\tAlt+Right"),
                        item(IDM_ZOOM_IN, "Zoom I~n\t+"),
                        item(IDM_ZOOM_OUT, "Zoom O~ut\t-"),
                    }),
            submenu(IDM_SETTINGS, "~Settings", {item(IDM_DIALOG, "~Dialog...")}),
            submenu(IDM_MAP, "~Map",
                    {
                        item(IDM_MAP_DEFAULT, "~Default", MIA_CHECKED),
                        item(IDM_MAP_ALTERN, "~Altern"),
                        item(IDM_MAP_BLUES, "~Blues"),
                        item(IDM_MAP_CHROMA, "~Chroma"),
                        item(IDM_MAP_DARKGREY, "~Darkgrey"),
                        item(IDM_MAP_FIRESTRM, "~Firestrm"),
                        item(IDM_MAP_GAMMA1, "Gamma~1"),
                        item(IDM_MAP_GAMMA2, "Gamma~2"),
                        item(IDM_MAP_GREEN, "~Green"),
                        item(IDM_MAP_GREY, "Gre~y"),
                        item(IDM_MAP_LANDSCAP, "~Landscap"),
                        item(IDM_MAP_NEON, "~Neon"),
                        item(IDM_MAP_PAINTJET, "~Paintjet"),
                        item(IDM_MAP_ROYAL, "~Royal"),
                        item(IDM_MAP_TOPO, "~Topo"),
                        item(IDM_MAP_VOLCANO, "~Volcano"),
                        separator(),
                        item(IDM_MAP_RANDOM, "R~andom"),
                        separator(),
                        item(IDM_COMPLEMENT, "Co~mplement"),
                    }),
            submenu(IDM_HELP, "~Help",
                    {
                        item(IDM_INSTRUCTIONS, "~Instructions"),
                        separator(),
                        item(IDM_PRODUCT_INFO, "~Product Information"),
                        item(IDM_KEYS_AND_MOUSE, "~Keys and Mouse..."),
                    }),
        },
    };
}

}  // namespace

const MenuTemplate& main_menu() {
    static const MenuTemplate menu = build_menu();
    return menu;
}

const AcceleratorTable& main_accelerators() {
    static const AcceleratorTable table{
        ID_MAIN_RESOURCES,
        {
            {AF_VIRTUALKEY, VK_F1, IDM_INSTRUCTIONS},
            {AF_VIRTUALKEY, VK_F3, IDM_EXIT},
        },
    };
    return table;
}
