// quorva-render's command line: the options, their defaults and their checks.
//
// Each option is one row of a table in options.cpp (its name, the form of its
// value and how the value is read), so a new option is one more row.
#pragma once

#include <cstdint>
#include <string>

struct RenderOptions {
    std::int32_t width = 640, height = 480;  // as asked; the image rounds them up to 8
    std::int32_t formula = 1;
    double xl = -2.5, xr = 1.5, yb = -1.5, yt = 1.5;
    double realdx = 0.0, imagdy = 0.0;
    double click_re = 0.0, click_im = 0.0;
    std::int32_t maxiter = 255;
    double bailout = 2.0;
    std::int32_t inside = 1;
    std::int32_t ncolors = 256;
    std::string map;            // empty: the default map
    bool potential = false;
    bool three_d = false;
    double alpha = 20.0, beta = 10.0, phi = 10.0;
    bool has_ceiling = false;   // without --ceiling: ncolors / 5 + ncolors
    double ceiling = 0.0;
    bool autoscale = true;
    bool sphere = false;
    bool hemisphere = false;
    double radius = 1.0;
    std::int32_t passes = 1;
    std::int32_t threads = 0;   // threads computing each row; 0: one per core
    std::string output;
};

enum class ParseResult { run, help, error };

// Reads argv into `options`. On error, `message` is one line (no newline,
// unless the value it quotes holds one) naming the option and the form it
// expects.
ParseResult parse_render_options(int argc, char** argv, RenderOptions& options,
                                 std::string& message);

// The --help text.
std::string render_usage();
