// Complex: the number type of the program state, the engine and the formulas.
//
// Inside one operation the arithmetic runs in extended precision (long
// double, a 64-bit significand on x86-64) and each component of the result is
// rounded to double once, on return. abs, div and pow follow fixed algorithms
// that decide the rounding, the range and the special values of the pictures.
// Values the algorithms round on the way are rounded to double where they are
// named; everything else stays long double until the result is rounded.
//
// The cheap operations are inline so that the engine's loop keeps its
// operands in registers; pow, which costs five library functions, is not.
// No operation traps: infinities and not-a-number pass through as IEEE
// arithmetic makes them (the floating-point exceptions are never unmasked).
#pragma once

#include <cmath>

struct Complex {
    double re = 0.0;
    double im = 0.0;
};

namespace complex_detail {
using ext = long double;
inline double to_double(ext v) { return static_cast<double>(v); }
}  // namespace complex_detail

inline Complex make(double re, double im) { return Complex{re, im}; }
inline double real(Complex a) { return a.re; }
inline double imag(Complex a) { return a.im; }

inline Complex add(Complex a, Complex b) {
    using namespace complex_detail;
    return {to_double(ext(a.re) + b.re), to_double(ext(a.im) + b.im)};
}

inline Complex sub(Complex a, Complex b) {
    using namespace complex_detail;
    return {to_double(ext(a.re) - b.re), to_double(ext(a.im) - b.im)};
}

// mul(a, b) and mul(b, a) are identical: each product and each sum commutes.
inline Complex mul(Complex a, Complex b) {
    using namespace complex_detail;
    return {to_double(ext(a.re) * b.re - ext(a.im) * b.im), to_double(ext(a.re) * b.im + ext(a.im) * b.re)};
}

// The modulus, without forming the squares, so that it neither overflows nor
// underflows where the result itself fits. A part that is not a number gives
// not-a-number; (inf, inf) gives not-a-number too (inf / inf), any other
// infinite value infinity.
[[gnu::always_inline]] inline double abs(Complex a) {
    using namespace complex_detail;
    const double p = std::fabs(a.re);
    const double q = std::fabs(a.im);
    if (a.im == 0.0) return p;
    if (a.re == 0.0) return q;
    const double big = p > q ? p : q;
    const double small = p > q ? q : p;
    const double r = to_double(ext(small) / big);
    const double s = to_double(ext(r) * r + 1.0L);
    return to_double(big * sqrtl(s));
}

// a / b by scaled division: the divisor's parts are never squared, only their
// ratio, so divisors with very large or very small parts do not overflow.
// A zero divisor (either sign of zero in both parts) makes the ratio 0 / 0:
// the result is (NaN, NaN), whatever a is.
inline Complex div(Complex a, Complex b) {
    using namespace complex_detail;
    if (std::fabs(b.re) > std::fabs(b.im)) {
        const double r = to_double(ext(b.im) / b.re);
        const double d = to_double(b.re * (ext(r) * r + 1.0L));
        return {to_double((a.re + ext(a.im) * r) / d), to_double((a.im - ext(a.re) * r) / d)};
    }
    const double r = to_double(ext(b.re) / b.im);
    const double d = to_double(b.im * (ext(r) * r + 1.0L));
    return {to_double((ext(a.re) * r + a.im) / d), to_double((ext(a.im) * r - a.re) / d)};
}

// a to the complex power w on the principal branch of the logarithm (the
// argument from -pi to pi). pow((0, 0), w) is (0, 0) for every w, (0, 0)
// included: the logarithm of zero is never taken. Results beyond the double
// range become infinities (or NaN where an infinity meets a zero).
Complex pow(Complex a, Complex w);

// pow in two halves, for a base raised to more than one power: the half that
// depends on the base alone (its modulus, the modulus's logarithm and its
// argument, each rounded as pow rounds them) and the half that applies an
// exponent. power(power_base(a), w) is pow(a, w), bit for bit.
struct PowerBase {
    bool zero = true;          // the modulus is 0: every power is (0, 0)
    double log_modulus = 0.0;  // ln |a|, rounded
    double argument = 0.0;     // atan2(a.im, a.re), rounded
};
PowerBase power_base(Complex a);
Complex power(const PowerBase& base, Complex w);
