// The PNG file the program and quorva-render write, laid out in memory;
// new_file.h puts such bytes into a new file.
//
// 8-bit indexed colour, width x height, a PLTE of the picture's colours and,
// when given, the picture's inputs in a tEXt chunk (picture_params.h) before
// the image data. Compressed by libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The whole file. `pixels` holds height rows of `stride` bytes (stride at
// least width), bottom row first as the image and the BMP keep them; the
// PNG stores them top row first. The PLTE has palette entries 0 .. ncolors-1
// (0x00RRGGBB), and more of `palette` when a pixel's index lies beyond them,
// so every index names a colour. `params_text`, when not empty, goes in a
// tEXt chunk with the keyword "quorva-params". Returns an empty vector when
// the sizes cannot make a file (a side below 1 or above 2^31-1, stride below
// width, ncolors outside 1-256 or beyond `palette`, a pixel's index beyond
// `palette`) or libpng fails.
std::vector<std::uint8_t> build_png_file(const std::uint8_t* pixels, std::int32_t width,
                                         std::int32_t height, std::size_t stride,
                                         std::span<const std::uint32_t> palette,
                                         std::int32_t ncolors, std::string_view params_text);
