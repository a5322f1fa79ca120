// Fuzzing the number texts of the settings dialog's fields. The whole input
// is a typed text for the two lexers, which must give what strtod and strtoll
// give wherever their grammars agree: strtod also reads hexadecimal, "inf"
// and "nan", and strtoll saturates where read_integer_text wraps. The input's
// first eleven bytes also make a double (eight bytes), a count of decimals or
// significant digits and a width, and an integer (the first four bytes): their
// texts must be printf's, character for character, and read back as the same
// value.
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/number_text.h"

namespace {

bool same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

template <class... Args>
std::string printf_text(const char* format, Args... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

void check_lexers(const std::string& text) {   // text holds the input and a NUL after it
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    const std::string_view taken(text.c_str(), static_cast<std::size_t>(end - text.c_str()));
    const bool decimal = taken.find_first_of("xXiInN") == std::string_view::npos;
    const double real = read_real_text(text);
    if (decimal && !same(real, d)) __builtin_trap();
    if (end == text.c_str() && !same(real, 0.0)) __builtin_trap();

    errno = 0;
    const long long i = std::strtoll(text.c_str(), nullptr, 10);
    const std::int32_t integer = read_integer_text(text);
    if (errno == 0 && i >= INT32_MIN && i <= INT32_MAX && integer != i) __builtin_trap();
}

void check_texts(const std::uint8_t* data) {
    double value;
    std::memcpy(&value, data, sizeof value);
    const int places = data[8] % 41;
    const int width = data[9] % 41;
    if (fixed_text(value, places, width) != printf_text("%*.*f", width, places, value)) __builtin_trap();
    if (general_text(value, places + 1, width) != printf_text("%*.*g", width, places + 1, value)) __builtin_trap();
    if (std::isfinite(value) && !same(read_real_text(general_text(value, 17)), value)) __builtin_trap();

    std::int32_t integer;
    std::memcpy(&integer, data, sizeof integer);
    const std::string text = integer_text(integer, width);
    if (text != printf_text("%*d", width, integer) || read_integer_text(text) != integer) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_lexers(std::string(reinterpret_cast<const char*>(data), size));
    if (size >= 11) check_texts(data);
    return 0;
}
