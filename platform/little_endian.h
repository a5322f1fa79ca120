// Little-endian numbers in byte buffers, the byte order of bitmap files and
// bitmap records: read and written a byte at a time, so neither the
// buffer's alignment nor the host's own byte order matters.
#pragma once

#include <cstdint>

// The 16-, 24- and 32-bit values whose low byte is at p. Three bytes blue,
// green, red (a colour-table entry, a 24-bit pel) read as 0x00RRGGBB.
constexpr std::uint32_t le16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}
constexpr std::uint32_t le24(const std::uint8_t* p) { return le16(p) | static_cast<std::uint32_t>(p[2]) << 16; }
constexpr std::uint32_t le32(const std::uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// Stores the low 16 or all 32 bits of v at p, low byte first.
constexpr void put_le16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
constexpr void put_le32(std::uint8_t* p, std::uint32_t v) {
    put_le16(p, v);
    put_le16(p + 2, v >> 16);
}
