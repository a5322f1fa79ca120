// The complex power, the one operation of Complex that is not inline: it
// costs a logarithm, an arctangent, an exponential, a cosine and a sine, all
// on long double values.
#include "engine/complex.h"

#include <cmath>

Complex pow(Complex a, Complex w) {
    using complex_detail::ext;
    using complex_detail::to_double;
    const double n = abs(a);
    if (n == 0.0) return Complex{};
    const double log_n = to_double(logl(n));
    const double theta = to_double(atan2l(a.im, a.re));
    const double exponent = to_double(ext(log_n) * w.re - ext(theta) * w.im);
    const double g = to_double(expl(exponent));
    const double phi = to_double(ext(log_n) * w.im + ext(theta) * w.re);
    return {to_double(g * cosl(phi)), to_double(g * sinl(phi))};
}
