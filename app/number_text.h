// Numbers as the entry fields of the settings dialog show them and read them
// back: the printf conversions the dialog's fields use, made with
// std::to_chars, and the lexers for typed real and integer texts. Nothing here
// depends on the process locale: the decimal point is always '.'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The text of printf's "%W.Plf" in the C locale: fixed-point notation with
// `decimals` digits after the point (none and no point for 0), right-aligned
// with spaces in at least `width` characters (none for width <= 0). "%lf" is
// fixed_text(v, 6), "%3.1lf" fixed_text(v, 1, 3). Every digit of a large
// value is written: 1e300 gives 301 digits before the point. The last digit
// is rounded to nearest, a tie to even on the exact binary value (1/128 shows
// as 0.007812). A negative value keeps its '-' however it rounds, negative
// zero included ("-0.000000"). Infinities are "inf" and "-inf", NaN "nan" or
// "-nan" by its sign bit. decimals must not be negative.
std::string fixed_text(double value, int decimals, int width = 0);

// The text of "%lf" (fixed_text(value, 6)) when it reads back
// (read_real_text) to the very bits of value; otherwise the shortest text
// that does, std::to_chars's without a format: 1/128 shows as "0.0078125",
// -1e-7 as "-1e-07". Infinities and NaN read back to nothing and show as
// std::to_chars writes them ("inf", "-nan" ...).
std::string exact_fixed_text(double value);

// The text of printf's "%W.Plg" in the C locale: `significant` digits
// (at least 1), in fixed-point notation when the decimal exponent X of the
// rounded value is -4 <= X < significant and in exponent form ("1.23e+04",
// at least two exponent digits) otherwise, without trailing zeros or a
// trailing point; right-aligned with spaces in at least `width` characters.
// "%6.3lg" is general_text(v, 3, 6). Signs, rounding, infinities and NaN as
// for fixed_text.
std::string general_text(double value, int significant, int width = 0);

// The text of printf's "%Wld": the decimal integer with a '-' when negative,
// right-aligned with spaces in at least `width` characters. "%3ld" is
// integer_text(v, 3).
std::string integer_text(std::int32_t value, int width = 0);

// A typed real number: leading white space (space, \t, \n, \v, \f, \r), an
// optional sign, decimal digits with an optional point (".5" and "5." are
// numbers, "." is not), an optional exponent ('e' or 'E', an optional sign,
// at least one digit: "1e" and "1e+" are 1). Whatever follows is ignored, and
// text with no number gives 0.0: "0x10" is 0, "inf" and "nan" are 0.0. The
// value is the correctly rounded double of all the digits however many there
// are (strtod's value); one that rounds beyond the largest double is an
// infinity and one that rounds below the smallest is a zero, with the sign of
// the text either way.
double read_real_text(std::string_view text);

// A typed integer: leading white space, an optional sign, decimal digits;
// whatever follows is ignored ("1e3" is 1, "12.9" is 12) and text with no
// digits gives 0. Beyond 32 bits the value wraps modulo 2^32 ("4294967297" is
// 1, "2147483648" is -2147483648).
std::int32_t read_integer_text(std::string_view text);
