// The set-up and the step of each formula type, for the engine's loop only.
//
// A set-up takes the pixel's plane point (x, y) and gives the starting `z`
// and whatever else its formula reads: `c`, a constant from the perturbation
// (`realdx`, `imagdy`, read at that moment) or a per-call register. A step
// advances `z` by one iteration with the exact sequence of Complex
// operations below; their nesting fixes the arithmetic and so the picture.
// Registers a set-up does not name keep what the previous point left.
//
// They are inline structs so that the engine compiles its loop once per
// formula, choosing the pair once per point rather than once per iteration.
#pragma once

#include "core/state.h"
#include "engine/complex.h"

namespace formula_steps {

// Registers that live for one call of the engine.
struct PointRegisters {
    // The last step's change of z; formula 3 sets it, for every other
    // formula it stays (0, 0). The Newton convergence test reads it.
    Complex newton_step;
    Complex newton_n;             // formula 3: the exponent n = 10 + 3i
    Complex newton_n_less_one;    // formula 3: n - 1
    Complex newton_r;             // formula 3: r, the perturbation
    Complex z_prev;               // formula 3: z before the step
    Complex mark_p;               // formula 5: the exponent p, the perturbation
    Complex mark_power;           // formula 5: c^(p - 1)
};

inline Complex perturbation() { return make(state.realdx, state.imagdy); }
inline constexpr Complex one{1.0, 0.0};
inline constexpr Complex two{2.0, 0.0};

// 1. Mandelbrot: the pixel is the parameter, the perturbation the start.
struct Mandelbrot {
    static void setup(EngineRegisters& e, PointRegisters&, double x, double y) {
        e.c = make(x, y);
        e.z = perturbation();
    }
    static void step(EngineRegisters& e, PointRegisters&) { e.z = add(mul(e.z, e.z), e.c); }
};

// 2. Lambda: z = lambda * z * (1 - z), the product of lambda*z with 1 - z.
struct Lambda {
    static void setup(EngineRegisters& e, PointRegisters&, double x, double y) {
        e.c = perturbation();
        e.z = make(x, y);
    }
    static void step(EngineRegisters& e, PointRegisters&) { e.z = mul(mul(e.c, e.z), sub(one, e.z)); }
};

// 3. Complex Newton for z^n = r, n = 10 + 3i. Both powers go through pow in
// every step. Where the denominator n*z^(n-1) is (0, 0) (z exactly 0, where
// pow gives 0) the division yields (NaN, NaN); from then on the step never
// falls below the threshold and the point ends with `inside` at `maxiter`.
struct ComplexNewton {
    static void setup(EngineRegisters& e, PointRegisters& p, double x, double y) {
        p.newton_n = make(10.0, 3.0);
        p.newton_n_less_one = sub(p.newton_n, one);
        p.newton_r = perturbation();
        e.z = make(x, y);
    }
    static void step(EngineRegisters& e, PointRegisters& p) {
        p.z_prev = e.z;
        const Complex numerator = add(mul(p.newton_n_less_one, pow(e.z, p.newton_n)), p.newton_r);
        const Complex denominator = mul(p.newton_n, pow(e.z, p.newton_n_less_one));
        e.z = div(numerator, denominator);
        p.newton_step = sub(e.z, p.z_prev);
    }
};

// 4. Julia: the perturbation is the fixed parameter, the pixel the start.
struct Julia {
    static void setup(EngineRegisters& e, PointRegisters&, double x, double y) {
        e.c = perturbation();
        e.z = make(x, y);
    }
    static void step(EngineRegisters& e, PointRegisters&) { e.z = add(mul(e.z, e.z), e.c); }
};

// 5. Mark's Mandelbrot: z = z*z * c^(p-1) + c from z = 0. c and p are fixed
// for the point, so c^(p-1) is the same value in every step; it is taken once
// here, which gives the very same iterates as taking it in each step.
struct MarksMandelbrot {
    static void setup(EngineRegisters& e, PointRegisters& p, double x, double y) {
        e.c = make(x, y);
        p.mark_p = perturbation();
        p.mark_power = pow(e.c, sub(p.mark_p, one));
        e.z = make(0.0, 0.0);
    }
    static void step(EngineRegisters& e, PointRegisters& p) {
        e.z = add(mul(mul(e.z, e.z), p.mark_power), e.c);
    }
};

// 6. Julia at the clicked point: the constant is click_c, read whole at each
// step; the perturbation is not read. `c` is left alone.
struct ClickedJulia {
    static void setup(EngineRegisters& e, PointRegisters&, double x, double y) { e.z = make(x, y); }
    static void step(EngineRegisters& e, PointRegisters&) { e.z = add(mul(e.z, e.z), state.click_c.load()); }
};

// 7. Magnetism Julia I: z = (z^2 + c - 1)^2 / (2z + c - 2)^2, both squares
// taken before the division. Where 2z + c - 2 is exactly (0, 0) the division
// yields (NaN, NaN), which never escapes: the point ends with `inside` at
// `maxiter`.
struct MagnetismJulia {
    static void setup(EngineRegisters& e, PointRegisters&, double x, double y) {
        e.c = perturbation();
        e.z = make(x, y);
    }
    static void step(EngineRegisters& e, PointRegisters&) {
        e.magnet_num = sub(add(mul(e.z, e.z), e.c), one);
        e.magnet_num = mul(e.magnet_num, e.magnet_num);
        e.magnet_den = sub(add(mul(two, e.z), e.c), two);
        e.magnet_den = mul(e.magnet_den, e.magnet_den);
        e.z = div(e.magnet_num, e.magnet_den);
    }
};

// 8. Tetration: the pixel is the base and the first iterate, z = c^z.
struct Tetration {
    static void setup(EngineRegisters& e, PointRegisters&, double x, double y) {
        e.z = make(x, y);
        e.c = e.z;
    }
    static void step(EngineRegisters& e, PointRegisters&) { e.z = pow(e.c, e.z); }
};

// 9. Spider: z = z^2 + c, then c = c/2 + z with the new z.
struct Spider {
    static void setup(EngineRegisters& e, PointRegisters&, double x, double y) {
        e.z = make(x, y);
        e.c = e.z;
    }
    static void step(EngineRegisters& e, PointRegisters&) {
        e.z = add(mul(e.z, e.z), e.c);
        e.c = add(div(e.c, two), e.z);
    }
};

}  // namespace formula_steps
