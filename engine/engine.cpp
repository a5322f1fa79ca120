// The escape-time engine's shared iteration: the limit, the escape test, the
// Newton convergence test, the periodicity test, potential mode and the orbit
// drawing, around the set-up and step of the point's formula.
//
// The loop is compiled once per formula (a template over its set-up/step
// pair), so the formula is chosen once per point and the step inlines.
#include "engine/engine.h"

#include <cstdint>

#include "engine/formula_steps.h"
#include "engine/formulas.h"
#include "platform/api.h"

namespace {

using formula_steps::PointRegisters;

// k modulo ncolors. ncolors is at least 1 once the window exists; a count
// below 1 (a record not yet set up) gives 0 instead of a division by zero.
inline std::int32_t modulo_colours(std::int32_t k) {
    const std::int32_t n = state.ncolors;
    return n > 0 ? k % n : 0;
}

// Plots z into the client window in colour iter modulo ncolors: yt maps to
// row y_last and yb to row 0, the bottom row of the window. The point goes
// straight to the window, not into the image; the graphics layer clips.
void draw_orbit_point(EngineRegisters& e) {
    e.orbit_point = make(real(e.z), imag(e.z));
    const double y_last = state.y_last;
    const double column = (e.orbit_point.re - state.xl) / state.x_span * state.x_last_i.load();
    const double row = (e.orbit_point.im - state.yt) / state.y_span * y_last + y_last;
    POINTL point{orbit_coordinate(column), orbit_coordinate(row)};
    GpiMove(state.hps_client, &point);
    GpiSetColor(state.hps_client, modulo_colours(e.iter));
    GpiSetPel(state.hps_client, &point);
}

template <class Formula>
std::int32_t run_point(EngineRegisters& e, double x, double y) {
    PointRegisters p;   // newton_step starts at (0, 0)
    Formula::setup(e, p, x, y);
    if (e.iter >= state.maxiter.load()) return state.inside;   // maxiter 0 or below
    for (;;) {
        Formula::step(e, p);
        // The first iterate is never drawn; the k-th in colour k - 1.
        if (state.orbits.load() && e.iter > 0) draw_orbit_point(e);
        ++e.iter;
        if (e.iter % e.period_interval == 0 && !e.newton_mode && !state.usepotential.load()) {
            if (periodicity_check(e)) return state.inside;
        }
        if (e.newton_mode) {
            // Convergence only; however large z grows, it never escapes.
            if (abs(p.newton_step) < e.close_threshold) return modulo_colours(e.iter);
        } else if (abs(e.z) > state.bailout.load()) {
            // In potential mode every escaping point gets the same height and
            // index, also with a bailout of 0 or below (where every point
            // with a modulus above it escapes at the first iteration).
            if (state.usepotential.load()) {
                e.potential = static_cast<double>(state.ncolors);
                return 0;
            }
            return modulo_colours(e.iter);
        }
        if (!(e.iter < state.maxiter.load())) return state.inside;
    }
}

}  // namespace

LONG orbit_coordinate(double v) {
    // [-2^63, 2^63) holds every value whose truncation fits in 64 bits; NaN
    // fails both comparisons.
    if (!(v >= -0x1p63 && v < 0x1p63)) return 0;
    const auto wide = static_cast<std::int64_t>(v);
    return static_cast<LONG>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

void periodicity_reset(EngineRegisters& e) {
    e.saved_z = make(0.0, 0.0);
    e.period_last = 1;
    e.period_count = 1;
    e.period_interval = 3;
}

std::int32_t periodicity_check(EngineRegisters& e) {
    const double d = abs(sub(e.z, e.saved_z));
    if (d < e.close_threshold) {
        // Two successive close approaches the same number of checks apart.
        if (e.period_count == e.period_last) return 1;
        e.period_last = e.period_count;
        e.period_count = 1;
        return 0;
    }
    const std::int32_t old = e.period_count;
    e.period_count = old + 1;
    if (old > e.period_interval) {
        e.period_interval = 2 * e.period_interval;
        e.period_count = 1;
        e.saved_z = e.z;
    }
    return 0;
}

void periodicity_reset() { periodicity_reset(state.engine); }
std::int32_t periodicity_check() { return periodicity_check(state.engine); }

std::int32_t iterate_point(EngineRegisters& e, double x, double y, std::int32_t formula) {
    e.iter = 0;
    e.potential = state.ceiling;
    periodicity_reset(e);
    using namespace formula_steps;
    switch (formula) {
    case kFormulaMandelbrot: return run_point<Mandelbrot>(e, x, y);
    case kFormulaLambda: return run_point<Lambda>(e, x, y);
    case kFormulaComplexNewton: return run_point<ComplexNewton>(e, x, y);
    case kFormulaJulia: return run_point<Julia>(e, x, y);
    case kFormulaMarksMandelbrot: return run_point<MarksMandelbrot>(e, x, y);
    case kFormulaClickedJulia: return run_point<ClickedJulia>(e, x, y);
    case kFormulaMagnetismJulia: return run_point<MagnetismJulia>(e, x, y);
    case kFormulaTetration: return run_point<Tetration>(e, x, y);
    case kFormulaSpider: return run_point<Spider>(e, x, y);
    default: return state.inside;   // no such formula: nothing to iterate
    }
}

std::int32_t iterate_point(double x, double y, std::int32_t formula) {
    return iterate_point(state.engine, x, y, formula);
}
