// A picture's inputs as a small text: the parameter files (".qpar") and the
// tEXt chunk "quorva-params" of every PNG file QUORVA writes.
//
// The text: a first line "quorva-params 1" (the format's version), then one
// "key = value" line per input, keys in the order below:
//
//   size = 640x480                 image size as asked, each side 1 to 32760
//   formula = 1                    1 to 9
//   view = -2.5,1.5,-1.5,1.5       xl,xr,yb,yt; xr-xl and yt-yb finite
//   pert = 0,0                     realdx,imagdy
//   click = 0,0                    the clicked constant, real,imaginary
//   maxiter = 255                  0 to 2147483647
//   bailout = 2                    finite
//   inside = 1                     any 32-bit integer
//   ncolors = 256                  1 to 256
//   potential = no                 yes or no (also read: 1, 0, true, false)
//   3d = no
//   angles = 20,10,10              alpha,beta,phi
//   ceiling = 307.2                finite; absent: ncolors/5 + ncolors
//   autoscale = yes
//   sphere = no
//   hemisphere = no
//   radius = 1                     finite
//   palette = 000000,ff8040,...    256 colours RRGGBB in hex, entry 0 first
//
// A hand-written file may give `map = NAME` (a map file's path or the name
// of a shipped map; the caller resolves it) instead of `palette`, may leave
// keys out (they keep the defaults above), and may hold blank lines and lines
// starting with "#". Doubles are written as the shortest text that reads back
// to the same bits, in the C locale whatever the process's locale.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The PNG tEXt keyword, and the first word of the text.
inline constexpr const char* kParamsKeyword = "quorva-params";
// The version this program writes; it reads any version's known keys.
inline constexpr std::int32_t kParamsVersion = 1;

struct PictureParams {
    std::int32_t width = 640, height = 480;
    std::int32_t formula = 1;
    double xl = -2.5, xr = 1.5, yb = -1.5, yt = 1.5;
    double realdx = 0.0, imagdy = 0.0;
    double click_re = 0.0, click_im = 0.0;
    std::int32_t maxiter = 255;
    double bailout = 2.0;
    std::int32_t inside = 1;
    std::int32_t ncolors = 256;
    bool potential = false;
    bool three_d = false;
    double alpha = 20.0, beta = 10.0, phi = 10.0;
    bool has_ceiling = false;   // false: the ceiling follows ncolors
    double ceiling = 0.0;
    bool autoscale = true;
    bool sphere = false;
    bool hemisphere = false;
    double radius = 1.0;
    bool has_palette = false;   // palette below holds the 256 colours
    std::array<std::uint32_t, 256> palette{};  // 0x00RRGGBB
    std::string map;            // non-empty: the `map` key of a hand-written file
};

// The text of `p`, every key written (ceiling only when has_ceiling; palette
// when has_palette, else map when it is non-empty), each line ending in "\n".
std::string format_params_text(const PictureParams& p);

// Reads a parameter text into `out` (defaults first, then each key given).
// Returns false, with `error` one line such as "line 7: maxiter: expects an
// integer 0 to 2147483647, got 'x'", for a missing or malformed first line, a
// line without "=", an unknown or repeated key, a value malformed, out of
// range or not finite, both `palette` and `map`, text that is not ASCII, or
// text beyond 64 KiB or 4096 lines. `out` is left as it was on failure.
bool parse_params_text(std::string_view text, PictureParams& out, std::string& error);

// Reads a parameter file, or the "quorva-params" tEXt chunk of a PNG file
// (told apart by the PNG signature). Returns false with `error` one line that
// starts with the path: "<path>: <what is wrong>" (cannot be read, not a
// regular file, too large, a PNG without the chunk, a malformed or truncated
// PNG, or parse_params_text's reasons). A FIFO or a device is refused at
// once, never waited on; of a PNG file only the chunks before the image data
// are read, up to 1 MiB.
bool read_params_file(const char* path, PictureParams& out, std::string& error);

// read_params_file on the bytes of a file held in memory; `name` stands for
// the path in `error`.
bool read_params_bytes(const std::uint8_t* data, std::size_t size, const char* name, PictureParams& out,
                       std::string& error);
