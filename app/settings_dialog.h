// The settings dialog (dialog 20): the numbers behind the picture, edited in
// entry fields, check boxes, radio buttons and three rotation sliders, and
// written back into the state at OK.
#pragma once

#include <cstdint>

#include "core/view_history.h"
#include "platform/api.h"

// The Dialog... command: runs the settings dialog modally, owned by the
// client window, and returns when it has ended. It asks for no repaint: the
// new values show as the renderer and the next paint come to them.
void settings_command(HWND client);

// What follows new inputs of the picture written into the state, at the
// dialog's OK and when Open Parameters takes a file's: a step of the view
// history from `before` when the view changed, then the projection set-up.
// The renderer comes to the new inputs from the row it is on.
void picture_inputs_changed(const View& before);

// The dialog procedure. WM_INITDLG fills every control from the state; OK
// reads every control back, runs the projection set-up and dismisses; Cancel
// dismisses and writes nothing; everything else goes to WinDefDlgProc.
MRESULT settings_dialog_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The three groups of controls. Each acts on WM_INITDLG (shows its values)
// and on WM_COMMAND with DID_OK (stores them) and ignores other messages.
// params: bounds, perturbation, maxiter, bailout and the formula texts.
// three_d: ceiling, inside, 3-D and potential switches, autoscale, angles.
// sphere: the sphere switch, the hemisphere choice and the radius.
MRESULT params_group_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT three_d_group_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT sphere_group_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Prepares rotation slider id (524 alpha, 525 beta, 526 phi): scale texts -90
// to 90 every 10 increments with ticks of 7 pixels, ticks of 4 pixels between
// them, and the arm at the angle (toward zero) + 90. 1 when done, 0 as soon
// as the slider refuses a setting (the rest of it is then left unset).
std::int32_t setup_angle_slider(HWND hwnd, ULONG id);
// The arm position of slider id in increments, 0 to 180.
std::int32_t query_angle_slider(HWND hwnd, ULONG id);
