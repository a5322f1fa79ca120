// Rotation, the sphere mapping, the six pixel projections and the set-up the
// settings dialog runs at OK. The fields come from the one state record; the
// arithmetic is written out term by term in the order it is evaluated.
#include "engine/projection.h"

#include <cmath>

#include "core/state.h"

std::int32_t truncate_to_pixel(double v) {
    // 2^63 as a double; every double below -2^63 is more than one unit below
    // it, so these two bounds are exactly the values whose truncation fits.
    constexpr double kTwo63 = 9223372036854775808.0;
    if (!std::isfinite(v) || v >= kTwo63 || v < -kTwo63) {
        return 0;
    }
    const auto wide = static_cast<std::int64_t>(v);  // toward zero
    // Low 32 bits, taken through the unsigned types so no step is undefined.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

Point3 rotate_point(double x, double y, double z) {
    const double sa = state.sin_alpha, ca = state.cos_alpha;
    const double sb = state.sin_beta, cb = state.cos_beta;
    const double sp = state.sin_phi, cp = state.cos_phi;
    Point3 p;
    p.x = x * cb * cp - y * cb * sp + z * sb;
    p.y = x * (sa * sb * cp + ca * sp) + y * (ca * cp - sa * sb * sp) - z * sa * cb;
    p.z = x * (sa * sp - ca * sb * cp) + y * (ca * sb * sp + sa * cp) + z * ca * cb;
    return p;
}

Point3 sphere_point(double x, double y, double h) {
    const double lon_deg = state.hemisphere ? (x - state.proj_xl) / state.proj_x_span * 180 - 90
                                            : (x - state.proj_xl) / state.proj_x_span * 360 - 180;
    const double lat_deg = (y - state.proj_yb) / state.proj_y_span * 180 - 90;
    const double d = state.deg2rad;
    const double lon = lon_deg * d;
    const double lat = lat_deg * d;
    const double radius = state.radius;
    Point3 p;
    p.x = (radius + h) * std::cos(lat) * std::sin(lon);
    // h is added to -radius here, not taken from it: the factor is h - radius.
    p.y = (h - radius) * std::cos(lat) * std::cos(lon);
    p.z = (radius + h) * std::sin(lat);
    return p;
}

namespace {

// (value - lower) x last / span, the form all six projections share.
std::int32_t project(double value, double lower, std::int32_t last, double span) {
    return truncate_to_pixel((value - lower) * last / span);
}

}  // namespace

std::int32_t view_column(double X) {
    return project(X, state.xl, state.x_last_i, state.x_span);
}
std::int32_t view_row(double Z) {
    return project(Z, state.yb, state.y_last_i, state.y_span);
}
std::int32_t bbox_column(double X) {
    return project(X, state.bbox_xmin, state.x_last_i, state.bbox_x_span);
}
std::int32_t bbox_row(double Z) {
    return project(Z, state.bbox_zmin, state.y_last_i, state.bbox_z_span);
}
std::int32_t sphere_column(double X) {
    return project(X, state.sph_xmin, state.x_last_i, state.sph_x_span);
}
std::int32_t sphere_row(double Z) {
    return project(Z, state.sph_zmin, state.y_last_i, state.sph_z_span);
}

namespace {

void setup_box() {
    double xmin = 1e7, xmax = -1e7, zmin = 1e7, zmax = -1e7;
    const double top =
        state.usepotential ? 2.0 * state.bailout / state.ceiling : state.ncolors / state.ceiling;
    const double xl = state.xl, xr = state.xr, yb = state.yb, yt = state.yt;
    const Point3 corners[] = {
        {xl, yb, 0}, {xl, yb, top}, {xr, yb, top}, {xr, yb, 0},
        {xl, yt, 0}, {xl, yt, top}, {xr, yt, top}, {xr, yt, 0},
    };
    static_assert(sizeof(corners) / sizeof(corners[0]) == 8);
    for (const Point3& corner : corners) {
        const Point3 p = rotate_point(corner.x, corner.y, corner.z);
        // A bound keeps its value only while strictly beyond the new one, so
        // an equal value or a NaN replaces it.
        if (!(xmin < p.x)) xmin = p.x;
        if (!(xmax > p.x)) xmax = p.x;
        if (!(zmin < p.z)) zmin = p.z;
        if (!(zmax > p.z)) zmax = p.z;
    }
    state.bbox_xmin = xmin;
    state.bbox_xmax = xmax;
    state.bbox_zmin = zmin;
    state.bbox_zmax = zmax;
    state.bbox_x_span = xmax - xmin;
    state.bbox_z_span = zmax - zmin;
}

void setup_sphere() {
    state.x_span = state.xr - state.xl;
    double radius = state.x_span / (2 * state.pi);
    if (state.hemisphere) {
        radius = radius * 2;
    }
    state.radius = radius;
    state.sph_zmin = -1.3 * radius;
    const double z_span = 2.6 * radius;
    state.sph_z_span = z_span;
    const double x_span = z_span * state.x_last / state.y_last;
    state.sph_x_span = x_span;
    state.sph_xmin = -(x_span / 2);
}

}  // namespace

void setup_projection() {
    if (!state.three_d) {
        return;
    }
    update_rotation();
    if (!state.spherical) {
        setup_box();
    } else {
        setup_sphere();
    }
}
