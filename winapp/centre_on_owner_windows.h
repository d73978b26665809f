// SPDX-License-Identifier: MIT
#pragma once
// A dialog opened over the main window appears centred on it (on the screen
// the window is on), not at the screen's corner.

#include <windows.h>

namespace tavrin {

// Moves `dialog` to the middle of its owner window; call at WM_INITDIALOG.
void CentreOnOwner(HWND dialog);

}  // namespace tavrin
