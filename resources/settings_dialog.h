// The settings dialog's template (dialog 20, "SETTINGS") and the ids of the
// controls that its dialog procedure reads and writes.
#pragma once

#include "platform/win/resources.h"

// Entry fields.
constexpr ULONG IDC_XL = 201;
constexpr ULONG IDC_XR = 202;
constexpr ULONG IDC_YB = 203;
constexpr ULONG IDC_YT = 204;
constexpr ULONG IDC_REALDX = 103;
constexpr ULONG IDC_IMAGDY = 104;
constexpr ULONG IDC_MAXITER = 301;
constexpr ULONG IDC_BAILOUT = 302;
constexpr ULONG IDC_INSIDE = 527;
constexpr ULONG IDC_RADIUS = 634;
constexpr ULONG IDC_CEILING = 523;
constexpr ULONG IDC_FRACTAL_NAME = 400;
constexpr ULONG IDC_FORMULA_TEXT = 401;
constexpr ULONG IDC_EXAMPLE_TEXT = 402;
// Check boxes and radio buttons.
constexpr ULONG IDC_SPHERICAL = 631;
constexpr ULONG IDC_HEMISPHERE = 632;      // "Covers 180"
constexpr ULONG IDC_FULL_SPHERE = 633;     // "Covers 360"
constexpr ULONG IDC_USEPOTENTIAL = 522;    // its label "Use Potential" has the same id
constexpr ULONG IDC_THREE_D = 521;
constexpr ULONG IDC_AUTOSCALE_YES = 530;
constexpr ULONG IDC_AUTOSCALE_NO = 531;
// Rotation sliders: increment k stands for the angle k - 90 degrees.
constexpr ULONG IDC_ALPHA = 524;
constexpr ULONG IDC_BETA = 525;
constexpr ULONG IDC_PHI = 526;
constexpr int kAngleIncrements = 181;
// The Help button of the visible row (998); the second row of OK, Cancel and
// Help (101, 102, 105) lies below the dialog's lower edge.
constexpr ULONG IDC_SETTINGS_HELP = 998;

// Dialog 20 with every control at its place, in template order.
DialogTemplate settings_dialog_template();
