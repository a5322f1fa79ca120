// The Map menu's commands: the palette map file each one loads.
//
// Map names are relative to the current directory with "\" between the
// parts; find_map_file (colour/map_paths.h) turns one into a file on this
// system.
#pragma once

#include <cstdint>

#include "resources/ids.h"

struct MapCommand {
    std::int32_t id;    // the Map menu item's command id
    const char* file;   // the map file it loads
};

// The Map menu, in menu order. Random names a file that is normally absent,
// so that it ends in the random palette; it is never shipped.
inline constexpr MapCommand kMapCommands[] = {
    {IDM_MAP_DEFAULT, ".\\default.map"},
    {IDM_MAP_ALTERN, ".\\altern.map"},
    {IDM_MAP_BLUES, ".\\blues.map"},
    {IDM_MAP_CHROMA, ".\\chroma.map"},
    {IDM_MAP_DARKGREY, ".\\darkgrey.map"},
    {IDM_MAP_FIRESTRM, ".\\firestrm.map"},
    {IDM_MAP_GAMMA1, ".\\gamma1.map"},
    {IDM_MAP_GAMMA2, ".\\gamma2.map"},
    {IDM_MAP_GREEN, ".\\green.map"},
    {IDM_MAP_GREY, ".\\grey.map"},
    {IDM_MAP_LANDSCAP, ".\\landscap.map"},
    {IDM_MAP_NEON, ".\\neon.map"},
    {IDM_MAP_PAINTJET, ".\\paintjet"},  // no extension
    {IDM_MAP_ROYAL, ".\\royal.map"},
    {IDM_MAP_TOPO, ".\\topo.map"},
    {IDM_MAP_VOLCANO, ".\\volcano.map"},
    {IDM_MAP_RANDOM, ".\\random.map"},
};
static_assert(sizeof(kMapCommands) / sizeof(kMapCommands[0]) == 17);

// The file the Map command with this id loads; nullptr when id is no Map command.
constexpr const char* map_file_for_command(std::int32_t id) {
    for (const MapCommand& command : kMapCommands) {
        if (command.id == id) {
            return command.file;
        }
    }
    return nullptr;
}
