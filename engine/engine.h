// The escape-time engine: one point of the plane to one palette index.
//
// Around each formula's set-up and step the engine runs the iteration that
// all nine formula types share: the iteration limit `maxiter`, the escape
// test against `bailout`, the Newton convergence test, the periodicity test
// that stops work on points caught in a cycle, the potential that serves as
// 3-D height, and the live drawing of the orbit in Orbits mode.
//
// The settings (`maxiter`, `bailout`, `inside`, `usepotential`, `orbits`,
// the perturbation, the view, `click_c`) are read from `state` at each use,
// so a change on the main thread reaches the point being computed; the
// renderer sets `close_threshold` and `newton_mode` in the registers.
//
// The engine never traps or hangs, whatever the input: values that are not
// numbers or infinite never pass an ordered test, so such a point neither
// escapes, converges nor counts as close and ends with `inside` at `maxiter`.
// Once both parts of z are not a number they stay so for every formula, and
// the point ends there at once, exactly as the loop would at `maxiter`.
#pragma once

#include <cstdint>

#include "core/state.h"

// The palette index of the plane point (x, y) under formula 1 to 9, on the
// global registers `state.engine`. Leaves the point's height in
// state.engine.potential, the last iterate in state.engine.z and the number
// of iterations done in state.engine.iter; in Orbits mode plots the iterates
// from the second on into state.hps_client.
//
// Results: `inside` (as stored, not reduced) when maxiter is 0 or below, when
// maxiter iterations pass without escape or convergence, or when the
// periodicity test finds a cycle; k modulo ncolors for an escape or a Newton
// convergence after k iterations; 0 with potential = ncolors for an escape in
// potential mode. A formula number outside 1 to 9 runs no set-up and no step:
// the registers are reset as for any point and the result is `inside`.
std::int32_t iterate_point(double x, double y, std::int32_t formula);

// The same on a given set of registers, for callers that keep their own.
std::int32_t iterate_point(EngineRegisters& e, double x, double y, std::int32_t formula);

// saved_z = (0, 0), period_last = 1, period_count = 1, period_interval = 3.
void periodicity_reset();
void periodicity_reset(EngineRegisters& e);

// Compares z with saved_z; nonzero when two successive close approaches came
// the same number of checks apart (a cycle), else 0. Between close approaches
// it counts checks, and when the count passes the interval it doubles the
// interval and takes the current z as the new reference.
std::int32_t periodicity_check();
std::int32_t periodicity_check(EngineRegisters& e);

// The stop, for the close of the window. While it is set, a point ends when
// it starts, and a point under way ends within 65,536 iterations, each with a
// result nobody may use (the renderer stores none of them, see render.h).
// Any thread may set or clear it.
void engine_set_stop(bool on);
bool engine_stopping();

// An orbit point's window coordinate from its plane-to-pixel value: truncated
// toward zero to a 64-bit integer of which the low 32 bits are used; a value
// that does not fit in 64 bits, or is not a number, gives 0.
LONG orbit_coordinate(double v);
