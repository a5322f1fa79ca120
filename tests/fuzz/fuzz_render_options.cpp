// Fuzzing quorva-render's command line: the input is the argument words after
// the program's name, separated by NUL bytes (which no word can hold). The
// parser must come back with a verdict, never crash, hang or end the
// process; an error comes with a message, one line unless a word it quotes
// holds a line break; and a command line it accepts is within every range the
// render job relies on.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/quorva-render/options.h"

namespace {

bool finite(std::initializer_list<double> values) {
    for (const double v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

bool in_range(const RenderOptions& o) {
    return o.width >= 1 && o.width <= 32760 && o.height >= 1 && o.height <= 32760 && o.formula >= 1 &&
           o.formula <= 9 && o.maxiter >= 0 && o.ncolors >= 1 && o.ncolors <= 256 && o.passes >= 1 &&
           o.passes <= 1000 && o.threads >= 0 && o.threads <= 1024 &&
           finite({o.xl, o.xr, o.yb, o.yt, o.xr - o.xl, o.yt - o.yb, o.realdx, o.imagdy, o.click_re,
                   o.click_im, o.bailout, o.alpha, o.beta, o.phi, o.ceiling, o.radius});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words = {"quorva-render"};
    std::string word;
    bool line_break = false;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            words.push_back(std::move(word));
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
            line_break = line_break || data[i] == '\n';
        }
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    RenderOptions options;
    std::string message;
    switch (parse_render_options(static_cast<int>(words.size()), argv.data(), options, message)) {
        case ParseResult::run:
            if (!in_range(options)) __builtin_trap();
            break;
        case ParseResult::help:
            break;
        case ParseResult::error:
            if (message.empty() || (!line_break && message.find('\n') != std::string::npos)) __builtin_trap();
            break;
        default:
            __builtin_trap();
    }
    return 0;
}
