// The complex power, the one operation of Complex that is not inline: it
// costs a logarithm, an arctangent, an exponential, a cosine and a sine, all
// on long double values. The first two depend on the base alone, so a base
// raised to several powers takes them once (power_base).
#include "core/complex.h"

#include <cmath>

PowerBase power_base(Complex a) {
    using complex_detail::to_double;
    PowerBase base;
    const double n = abs(a);
    base.zero = n == 0.0;
    if (base.zero) return base;
    base.log_modulus = to_double(logl(n));
    base.argument = to_double(atan2l(a.im, a.re));
    return base;
}

Complex power(const PowerBase& base, Complex w) {
    using complex_detail::ext;
    using complex_detail::to_double;
    if (base.zero) return Complex{};
    const double log_n = base.log_modulus;
    const double theta = base.argument;
    const double exponent = to_double(ext(log_n) * w.re - ext(theta) * w.im);
    const double g = to_double(expl(exponent));
    const double phi = to_double(ext(log_n) * w.im + ext(theta) * w.re);
    return {to_double(g * cosl(phi)), to_double(g * sinl(phi))};
}

Complex pow(Complex a, Complex w) { return power(power_base(a), w); }
