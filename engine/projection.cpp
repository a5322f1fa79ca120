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

namespace {

// The rotation table alone, all that rotate_point reads. The projection
// set-up runs on the main thread, which must not read the per-row view copy
// the drawing thread keeps rewriting.
ProjectionParams rotation_params() {
    ProjectionParams in;
    in.sin_alpha = state.sin_alpha;
    in.cos_alpha = state.cos_alpha;
    in.sin_beta = state.sin_beta;
    in.cos_beta = state.cos_beta;
    in.sin_phi = state.sin_phi;
    in.cos_phi = state.cos_phi;
    return in;
}

}  // namespace

ProjectionParams projection_params() {
    ProjectionParams in = rotation_params();
    in.hemisphere = state.hemisphere;
    in.proj_xl = state.proj_xl;
    in.proj_x_span = state.proj_x_span;
    in.proj_yb = state.proj_yb;
    in.proj_y_span = state.proj_y_span;
    in.deg2rad = state.deg2rad;
    in.radius = state.radius;
    in.xl = state.xl;
    in.yb = state.yb;
    in.x_span = state.x_span;
    in.y_span = state.y_span;
    in.bbox_xmin = state.bbox_xmin;
    in.bbox_zmin = state.bbox_zmin;
    in.bbox_x_span = state.bbox_x_span;
    in.bbox_z_span = state.bbox_z_span;
    in.sph_xmin = state.sph_xmin;
    in.sph_zmin = state.sph_zmin;
    in.sph_x_span = state.sph_x_span;
    in.sph_z_span = state.sph_z_span;
    in.x_last_i = state.x_last_i;
    in.y_last_i = state.y_last_i;
    return in;
}

Point3 rotate_point(const ProjectionParams& in, double x, double y, double z) {
    const double sa = in.sin_alpha, ca = in.cos_alpha;
    const double sb = in.sin_beta, cb = in.cos_beta;
    const double sp = in.sin_phi, cp = in.cos_phi;
    Point3 p;
    p.x = x * cb * cp - y * cb * sp + z * sb;
    p.y = x * (sa * sb * cp + ca * sp) + y * (ca * cp - sa * sb * sp) - z * sa * cb;
    p.z = x * (sa * sp - ca * sb * cp) + y * (ca * sb * sp + sa * cp) + z * ca * cb;
    return p;
}

Point3 sphere_point(const ProjectionParams& in, double x, double y, double h) {
    const double lon_deg = in.hemisphere ? (x - in.proj_xl) / in.proj_x_span * 180 - 90
                                         : (x - in.proj_xl) / in.proj_x_span * 360 - 180;
    const double lat_deg = (y - in.proj_yb) / in.proj_y_span * 180 - 90;
    const double d = in.deg2rad;
    const double lon = lon_deg * d;
    const double lat = lat_deg * d;
    const double radius = in.radius;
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

std::int32_t view_column(const ProjectionParams& in, double X) {
    return project(X, in.xl, in.x_last_i, in.x_span);
}
std::int32_t view_row(const ProjectionParams& in, double Z) {
    return project(Z, in.yb, in.y_last_i, in.y_span);
}
std::int32_t bbox_column(const ProjectionParams& in, double X) {
    return project(X, in.bbox_xmin, in.x_last_i, in.bbox_x_span);
}
std::int32_t bbox_row(const ProjectionParams& in, double Z) {
    return project(Z, in.bbox_zmin, in.y_last_i, in.bbox_z_span);
}
std::int32_t sphere_column(const ProjectionParams& in, double X) {
    return project(X, in.sph_xmin, in.x_last_i, in.sph_x_span);
}
std::int32_t sphere_row(const ProjectionParams& in, double Z) {
    return project(Z, in.sph_zmin, in.y_last_i, in.sph_z_span);
}

Point3 rotate_point(double x, double y, double z) { return rotate_point(rotation_params(), x, y, z); }
Point3 sphere_point(double x, double y, double h) { return sphere_point(projection_params(), x, y, h); }
std::int32_t view_column(double X) { return view_column(projection_params(), X); }
std::int32_t view_row(double Z) { return view_row(projection_params(), Z); }
std::int32_t bbox_column(double X) { return bbox_column(projection_params(), X); }
std::int32_t bbox_row(double Z) { return bbox_row(projection_params(), Z); }
std::int32_t sphere_column(double X) { return sphere_column(projection_params(), X); }
std::int32_t sphere_row(double Z) { return sphere_row(projection_params(), Z); }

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
    update_x_span();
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
