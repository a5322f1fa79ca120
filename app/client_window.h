// The window procedure of the client window class "My_Window".
#pragma once

#include "platform/api.h"

// Sends each message to the procedure that handles it; every other message
// goes to WinDefWindowProc.
MRESULT client_window_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
