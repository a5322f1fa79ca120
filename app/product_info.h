// The product information dialog (260).
#pragma once

#include "platform/api.h"

// Closes the dialog on OK (or Enter) only; Esc and every other command leave it open.
MRESULT product_info_dlg_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
