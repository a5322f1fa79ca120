// Complex: the number type of the engine and the formulas.
//
// Inside one operation the arithmetic runs in extended precision (long
// double, a 64-bit significand on x86-64) and each component of the result is
// rounded to double once, on return. abs, div and pow follow fixed algorithms
// that decide the rounding, the range and the special values of the pictures.
#pragma once

struct Complex {
    double re = 0.0;
    double im = 0.0;
};

Complex make(double re, double im);
double real(Complex a);
double imag(Complex a);
Complex add(Complex a, Complex b);
Complex sub(Complex a, Complex b);
Complex mul(Complex a, Complex b);
Complex div(Complex a, Complex b);   // scaled division: the divisor's parts are never squared
double abs(Complex a);               // the modulus, without forming the squares
Complex pow(Complex a, Complex w);   // a^w on the principal branch; pow((0,0), w) is (0,0)
