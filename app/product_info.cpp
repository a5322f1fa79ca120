// The product information dialog's procedure.
#include "app/product_info.h"

MRESULT product_info_dlg_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == DID_OK) {
                WinDismissDlg(hwnd, TRUE);
            }
            return 0;   // DID_CANCEL from Esc included: the dialog stays
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
