// The option table of quorva-render and the readers of its value forms.
//
// Options take their value as the next argument or after "=" (--size=800x600).
// "--" ends the options, so an output name may start with "-".
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace {

constexpr std::int32_t kMaxSide = 32760;  // image sizes are 16-bit multiples of 8

// A whole decimal integer in [low, high].
bool read_int(std::string_view text, std::int32_t low, std::int32_t high, std::int32_t& out) {
    const std::string s(text);
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

// A whole finite decimal number.
bool read_double(std::string_view text, double& out) {
    const std::string s(text);
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (errno == ERANGE && std::fabs(v) > 1.0) return false;  // overflow; underflow is fine
    if (*end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Exactly `count` finite numbers separated by commas.
bool read_doubles(std::string_view text, std::size_t count, double* out) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t comma = text.find(',', start);
        const bool last = i + 1 == count;
        if (last != (comma == std::string_view::npos)) return false;
        const std::string_view part = text.substr(start, last ? std::string_view::npos : comma - start);
        if (!read_double(part, out[i])) return false;
        start = comma + 1;
    }
    return true;
}

struct Option {
    const char* name;
    const char* form;  // the value's form, for usage and errors; nullptr: a switch
    const char* help;
    std::function<bool(std::string_view, RenderOptions&)> read;
};

const std::vector<Option>& option_table() {
    static const std::vector<Option> table = {
        {"--size", "WxH", "image size, each side 1 to 32760, rounded up to a multiple of 8 (640x480)",
         [](std::string_view v, RenderOptions& o) {
             const std::size_t x = v.find('x');
             return x != std::string_view::npos && read_int(v.substr(0, x), 1, kMaxSide, o.width) &&
                    read_int(v.substr(x + 1), 1, kMaxSide, o.height);
         }},
        {"--formula", "N", "formula type 1 to 9 (1, Mandelbrot)",
         [](std::string_view v, RenderOptions& o) { return read_int(v, 1, 9, o.formula); }},
        {"--view", "XL,XR,YB,YT", "the view of the plane, XR-XL and YT-YB finite (-2.5,1.5,-1.5,1.5)",
         [](std::string_view v, RenderOptions& o) {
             double d[4];
             if (!read_doubles(v, 4, d)) return false;
             // Each edge may be finite and their difference still overflow.
             if (!std::isfinite(d[1] - d[0]) || !std::isfinite(d[3] - d[2])) return false;
             o.xl = d[0], o.xr = d[1], o.yb = d[2], o.yt = d[3];
             return true;
         }},
        {"--pert", "RE,IM", "perturbation, real and imaginary (0,0)",
         [](std::string_view v, RenderOptions& o) {
             double d[2];
             if (!read_doubles(v, 2, d)) return false;
             o.realdx = d[0], o.imagdy = d[1];
             return true;
         }},
        {"--click", "RE,IM", "the clicked constant of formula 6 (0,0)",
         [](std::string_view v, RenderOptions& o) {
             double d[2];
             if (!read_doubles(v, 2, d)) return false;
             o.click_re = d[0], o.click_im = d[1];
             return true;
         }},
        {"--maxiter", "N", "iteration limit, 0 to 2147483647 (255)",
         [](std::string_view v, RenderOptions& o) { return read_int(v, 0, INT32_MAX, o.maxiter); }},
        {"--bailout", "X", "escape value, a number (2.0)",
         [](std::string_view v, RenderOptions& o) { return read_double(v, o.bailout); }},
        {"--inside", "N", "palette index of points that do not escape, an integer (1)",
         [](std::string_view v, RenderOptions& o) {
             return read_int(v, INT32_MIN, INT32_MAX, o.inside);
         }},
        {"--ncolors", "N", "number of colours, 1 to 256 (256)",
         [](std::string_view v, RenderOptions& o) { return read_int(v, 1, 256, o.ncolors); }},
        {"--map", "FILE", "palette map file (the default map)",
         [](std::string_view v, RenderOptions& o) {
             o.map = std::string(v);
             return !o.map.empty();
         }},
        {"--potential", nullptr, "height and colour from the escape potential",
         [](std::string_view, RenderOptions& o) {
             o.potential = true;
             return true;
         }},
        {"--3d", nullptr, "3-D height surface (with --sphere: a rotated, autoscaled sphere)",
         [](std::string_view, RenderOptions& o) {
             o.three_d = true;
             return true;
         }},
        {"--angles", "A,B,P", "rotation angles alpha, beta, phi in degrees (20,10,10)",
         [](std::string_view v, RenderOptions& o) {
             double d[3];
             if (!read_doubles(v, 3, d)) return false;
             o.alpha = d[0], o.beta = d[1], o.phi = d[2];
             return true;
         }},
        {"--ceiling", "X", "divisor from pixel value to height, a number (ncolors/5 + ncolors)",
         [](std::string_view v, RenderOptions& o) {
             o.has_ceiling = true;
             return read_double(v, o.ceiling);
         }},
        {"--no-autoscale", nullptr, "place the surface or sphere in view coordinates",
         [](std::string_view, RenderOptions& o) {
             o.autoscale = false;
             return true;
         }},
        {"--sphere", nullptr, "project onto a sphere (autoscaled placement needs --3d)",
         [](std::string_view, RenderOptions& o) {
             o.sphere = true;
             return true;
         }},
        {"--hemisphere", nullptr, "the picture covers 180 degrees of longitude, not 360",
         [](std::string_view, RenderOptions& o) {
             o.hemisphere = true;
             return true;
         }},
        {"--radius", "R", "sphere radius, a number (1.0; --3d --sphere takes it from the view)",
         [](std::string_view v, RenderOptions& o) { return read_double(v, o.radius); }},
        {"--passes", "N", "whole passes over the image from row 0, 1 to 1000 (1)",
         [](std::string_view v, RenderOptions& o) { return read_int(v, 1, 1000, o.passes); }},
        {"--threads", "N",
         "threads computing each row, 1 to 1024 (all cores)",
         [](std::string_view v, RenderOptions& o) { return read_int(v, 1, 1024, o.threads); }},
    };
    return table;
}

const Option* find_option(std::string_view name) {
    for (const Option& o : option_table()) {
        if (name == o.name) return &o;
    }
    return nullptr;
}

}  // namespace

ParseResult parse_render_options(int argc, char** argv, RenderOptions& options,
                                 std::string& message) {
    std::vector<std::string> operands;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            operands.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") return ParseResult::help;
        const std::size_t eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);
        const Option* option = find_option(name);
        if (option == nullptr) {
            message = "unknown option " + std::string(name) + " (see --help)";
            return ParseResult::error;
        }
        std::string_view value;
        if (option->form == nullptr) {
            if (eq != std::string_view::npos) {
                message = std::string(name) + " takes no value";
                return ParseResult::error;
            }
        } else if (eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            message = std::string(name) + " expects " + option->form;
            return ParseResult::error;
        }
        if (!option->read(value, options)) {
            message = std::string(name) + " expects " + option->form + ": " + option->help +
                      "; got '" + std::string(value) + "'";
            return ParseResult::error;
        }
    }
    if (operands.size() != 1) {
        message = operands.empty() ? "expects the output file as its one operand (see --help)"
                                   : "expects one output file, got " + std::to_string(operands.size()) +
                                         " operands";
        return ParseResult::error;
    }
    options.output = operands[0];
    return ParseResult::run;
}

std::string render_usage() {
    std::string text =
        "usage: quorva-render [options] OUTPUT.bmp\n"
        "Renders one picture with the QUORVA engine and writes it as a new BMP file\n"
        "(an existing file is never overwritten).\n\noptions:\n";
    for (const Option& o : option_table()) {
        std::string left = std::string("  ") + o.name + (o.form ? std::string(" ") + o.form : "");
        if (left.size() < 26) left.resize(26, ' ');
        else left += "  ";
        text += left + o.help + "\n";
    }
    text += "  --help                  this text\n"
            "\nexit status: 0 written, 1 the file could not be written, 2 a bad option\n";
    return text;
}
