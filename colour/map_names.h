// The name of the palette map start-up loads.
//
// Map names are relative to the current directory with "\" between the
// parts; find_map_file (map_paths.h) turns one into a file on this system.
#pragma once

// The map start-up loads, in upper case; it finds default.map.
inline constexpr const char* kStartupMapName = ".\\DEFAULT.MAP";
