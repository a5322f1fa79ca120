// The pseudo-random generator behind the random palette.
#include "colour/random_generator.h"

namespace {

constexpr std::uint32_t kStartState = 1;

// Only the main thread draws (the Map commands and start-up), so a plain
// value is enough.
std::uint32_t generator_state = kStartState;

}  // namespace

std::uint32_t random_draw() {
    // Unsigned arithmetic wraps modulo 2^32, which is the generator's rule.
    generator_state = generator_state * 1103515245u + 12345u;
    return (generator_state >> 16) & 0x7FFFu;
}

void reset_random_generator() {
    generator_state = kStartState;
}
