// The names of the palette map files: one per Map menu command, and the name
// start-up loads.
//
// Names are written as the program has always written them, relative to the
// current directory with "\" between the parts; find_map_file (map_paths.h)
// turns one into a file on this system.
#pragma once

#include <cstdint>

struct MapCommand {
    std::int32_t id;    // the Map menu item's command id
    const char* file;   // the map file it loads
};

// The Map menu, in menu order. Random names a file that is normally absent,
// so that it ends in the random palette; it is never shipped.
inline constexpr MapCommand kMapCommands[] = {
    {1410, ".\\default.map"},   // IDM_MAP_DEFAULT
    {1415, ".\\altern.map"},    // IDM_MAP_ALTERN
    {1420, ".\\blues.map"},     // IDM_MAP_BLUES
    {1430, ".\\chroma.map"},    // IDM_MAP_CHROMA
    {1435, ".\\darkgrey.map"},  // IDM_MAP_DARKGREY
    {1440, ".\\firestrm.map"},  // IDM_MAP_FIRESTRM
    {1445, ".\\gamma1.map"},    // IDM_MAP_GAMMA1
    {1446, ".\\gamma2.map"},    // IDM_MAP_GAMMA2
    {1450, ".\\green.map"},     // IDM_MAP_GREEN
    {1455, ".\\grey.map"},      // IDM_MAP_GREY
    {1457, ".\\landscap.map"},  // IDM_MAP_LANDSCAP
    {1460, ".\\neon.map"},      // IDM_MAP_NEON
    {1465, ".\\paintjet"},      // IDM_MAP_PAINTJET (no extension)
    {1470, ".\\royal.map"},     // IDM_MAP_ROYAL
    {1480, ".\\topo.map"},      // IDM_MAP_TOPO
    {1490, ".\\volcano.map"},   // IDM_MAP_VOLCANO
    {1498, ".\\random.map"},    // IDM_MAP_RANDOM
};
static_assert(sizeof(kMapCommands) / sizeof(kMapCommands[0]) == 17);

// The map start-up loads, in upper case as it always was; it finds default.map.
inline constexpr const char* kStartupMapName = ".\\DEFAULT.MAP";

// The file the Map command with this id loads; nullptr when id is no Map command.
constexpr const char* map_file_for_command(std::int32_t id) {
    for (const MapCommand& command : kMapCommands) {
        if (command.id == id) {
            return command.file;
        }
    }
    return nullptr;
}
