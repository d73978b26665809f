// SPDX-License-Identifier: MIT
#include "winapp/about_dialog_windows.h"

#include "winapp/centred_windows.h"
#include "winapp/resource.h"

namespace tavrin {

namespace {

// Runs the About box as a modal dialog: WM_INITDIALOG centres it on its owner, and OK or Cancel
// (Esc also sends IDCANCEL) ends it, which lets ShowAboutBox return.
INT_PTR CALLBACK AboutProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        CentreOnOwner(window, ::GetWindow(window, GW_OWNER));
        // TRUE lets Windows set the initial focus.
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        ::EndDialog(window, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

}  // namespace

void ShowAboutBox(HWND owner) {
    ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUTBOX), owner, AboutProc, 0);
}

}  // namespace tavrin
