// The number texts of the settings dialog's entry fields: printf's fixed,
// general and integer conversions made with std::to_chars, which writes the
// same characters in every locale, the shortest exact text where six
// decimals would lose a value, and the lexers of typed text, which hand the
// decimal number they find to std::from_chars.
#include "app/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>
#include <system_error>

namespace {

// Most texts fit at once; a longer one ("%lf" of 1e300 runs past 300
// characters) doubles the buffer until it fits.
constexpr std::size_t kFirstTextSize = 64;

// The text convert writes into a buffer [first, last), right-aligned with
// spaces in at least width characters.
template <class Convert>
std::string converted_text(int width, Convert convert) {
    std::string text(kFirstTextSize, '\0');
    for (;;) {
        const std::to_chars_result result = convert(text.data(), text.data() + text.size());
        if (result.ec == std::errc{}) {
            text.resize(static_cast<std::size_t>(result.ptr - text.data()));
            break;
        }
        text.resize(text.size() * 2);
    }
    if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    }
    return text;
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Moves i past leading white space and one sign; whether the sign was '-'.
bool skip_spaces_and_sign(std::string_view text, std::size_t& i) {
    while (i < text.size() && is_space(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return negative;
}

// Decimal places and exponents are counted up to this bound, far beyond any
// double's range and far from overflowing when one is added to the other.
constexpr std::int64_t kPlaceBound = std::int64_t{1} << 40;

}  // namespace

std::string fixed_text(double value, int decimals, int width) {
    return converted_text(width, [&](char* first, char* last) {
        return std::to_chars(first, last, value, std::chars_format::fixed, decimals);
    });
}

std::string exact_fixed_text(double value) {
    std::string text = fixed_text(value, 6);
    if (std::bit_cast<std::uint64_t>(read_real_text(text)) == std::bit_cast<std::uint64_t>(value)) {
        return text;
    }
    return converted_text(0, [&](char* first, char* last) { return std::to_chars(first, last, value); });
}

std::string general_text(double value, int significant, int width) {
    return converted_text(width, [&](char* first, char* last) {
        return std::to_chars(first, last, value, std::chars_format::general, significant);
    });
}

std::string integer_text(std::int32_t value, int width) {
    return converted_text(width, [&](char* first, char* last) { return std::to_chars(first, last, value); });
}

double read_real_text(std::string_view text) {
    std::size_t i = 0;
    const bool negative = skip_spaces_and_sign(text, i);
    const std::size_t start = i;
    // The decimal place of the first non-zero digit (0 for units, -1 for
    // tenths), to tell an overflow from an underflow below.
    bool nonzero = false;
    std::int64_t lead = 0;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) {
        if (nonzero) {
            lead = std::min(lead + 1, kPlaceBound);
        } else if (text[i] != '0') {
            nonzero = true;
        }
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        std::int64_t place = -1;
        while (i < text.size() && is_digit(text[i])) {
            if (!nonzero && text[i] != '0') {
                nonzero = true;
                lead = place;
            }
            place = std::max(place - 1, -kPlaceBound);
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0.0;
    }
    // An exponent counts only with at least one digit: "1e" is 1.
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool exponent_negative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            exponent_negative = text[j] == '-';
            ++j;
        }
        if (j < text.size() && is_digit(text[j])) {
            while (j < text.size() && is_digit(text[j])) {
                exponent = std::min(exponent * 10 + (text[j] - '0'), kPlaceBound);
                ++j;
            }
            if (exponent_negative) {
                exponent = -exponent;
            }
            i = j;
        }
    }
    // The unsigned decimal text alone goes to the correctly rounding
    // conversion (which refuses a '+'); the sign is applied after, which
    // rounding to nearest makes the same as rounding the signed value.
    double value = 0.0;
    const std::from_chars_result result =
        std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Only a non-zero number leaves the range: beyond the largest double
        // when its first digit stands left of the units, else below the
        // smallest. The conversion leaves value alone then.
        value = lead + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

std::int32_t read_integer_text(std::string_view text) {
    std::size_t i = 0;
    const bool negative = skip_spaces_and_sign(text, i);
    // Unsigned arithmetic wraps modulo 2^32, as the value must.
    std::uint32_t value = 0;
    while (i < text.size() && is_digit(text[i])) {
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
        ++i;
    }
    if (negative) {
        value = 0u - value;
    }
    return static_cast<std::int32_t>(value);
}
