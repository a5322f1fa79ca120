// The geometry of the 3-D height surface and of the sphere picture.
//
// A computed point becomes a point in space, is rotated (and for the sphere
// first wrapped around the sphere), and is seen orthographically: its X gives
// the image column, its Z the row, and its Y is the depth, which only the
// sphere's far-side test looks at. The renderer calls everything here on the
// drawing thread; setup_projection runs on the main thread when the settings
// dialog's OK is pressed, so it reads only fields that cross threads (never
// the drawing thread's per-row view copy).
//
// Every formula is evaluated in doubles exactly as written, left to right, so
// a picture comes out the same on every build; nothing is folded into a
// precomputed matrix.
#pragma once

#include <cstdint>

struct Point3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The conversion every pixel projection ends with: toward zero to a signed
// 64-bit integer, of which the low 32 bits are the result. A value that is not
// finite or does not fit in 64 bits gives 0; values between -1 and 1 give 0.
std::int32_t truncate_to_pixel(double v);

// Every value of the state the functions below read. Each function comes in
// two forms: one given the values, for points computed from a snapshot of
// the settings, and one that reads them from `state` as it is now.
// Records holding one are compared byte for byte, so it has no padding.
struct ProjectionParams {
    double sin_alpha = 0.0, cos_alpha = 0.0, sin_beta = 0.0, cos_beta = 0.0, sin_phi = 0.0, cos_phi = 0.0;
    double proj_xl = 0.0, proj_x_span = 0.0, proj_yb = 0.0, proj_y_span = 0.0, deg2rad = 0.0, radius = 0.0;
    double xl = 0.0, yb = 0.0, x_span = 0.0, y_span = 0.0;
    double bbox_xmin = 0.0, bbox_zmin = 0.0, bbox_x_span = 0.0, bbox_z_span = 0.0;
    double sph_xmin = 0.0, sph_zmin = 0.0, sph_x_span = 0.0, sph_z_span = 0.0;
    std::int32_t hemisphere = 0, x_last_i = 0, y_last_i = 0;
    std::int32_t unused = 0;   // fills the record to whole doubles
};
static_assert(sizeof(ProjectionParams) == 24 * sizeof(double) + 4 * sizeof(std::int32_t), "no padding");
ProjectionParams projection_params();

// (x, y, z) turned by Rx(alpha) . Ry(beta) . Rz(phi), from the rotation table
// as update_rotation left it (the angles themselves are not read). The form
// that reads `state` reads that table and nothing else, so any thread may
// call it.
Point3 rotate_point(const ProjectionParams& in, double x, double y, double z);
Point3 rotate_point(double x, double y, double z);

// The projection-view point (x, y) with height h laid on the sphere of
// `radius`: longitude from the column across the per-row view copy (180 or 360
// degrees as `hemisphere` says), latitude from the row (180 degrees). The front
// point, longitude and latitude 0 with h = 0, is (0, -radius, 0).
Point3 sphere_point(const ProjectionParams& in, double x, double y, double h);
Point3 sphere_point(double x, double y, double h);

// Image column or row of a projected X or Z: (value - lower edge) x last index
// / span, then truncate_to_pixel. view_*: against the view (xl, yb, x_span,
// y_span); bbox_*: against the 3-D box; sphere_*: against the sphere scales.
std::int32_t view_column(const ProjectionParams& in, double X);
std::int32_t view_row(const ProjectionParams& in, double Z);
std::int32_t bbox_column(const ProjectionParams& in, double X);
std::int32_t bbox_row(const ProjectionParams& in, double Z);
std::int32_t sphere_column(const ProjectionParams& in, double X);
std::int32_t sphere_row(const ProjectionParams& in, double Z);
std::int32_t view_column(double X);
std::int32_t view_row(double Z);
std::int32_t bbox_column(double X);
std::int32_t bbox_row(double Z);
std::int32_t sphere_column(double X);
std::int32_t sphere_row(double Z);

// The settings dialog's OK: with 3-D off nothing happens. Otherwise the
// rotation table is rebuilt from the angles, and then either the box of the
// surface (sphere off: the rotated corners of the view box from height 0 to
// the top height) or the sphere scales (sphere on: `radius` from the view's
// width, which replaces the typed radius, and a picture 2.6 radii high at the
// image's aspect ratio) are computed.
void setup_projection();
