// The escape-time engine: one point of the plane to one palette index.
#pragma once

#include <cstdint>

// The palette index of the plane point (x, y) under formula 1 to 9; leaves
// the point's height in state.engine.potential and, in Orbits mode, plots
// the iterates into the client window.
std::int32_t iterate_point(double x, double y, std::int32_t formula);
