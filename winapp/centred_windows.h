// SPDX-License-Identifier: MIT
#pragma once
// A window's own dialog opens centred on it (not at the screen's corner,
// where Windows puts a window it is not told where to put), on the screen
// the window is on.

#include <windows.h>

namespace tavrin {

void CentreOnOwner(HWND window, HWND owner);

}  // namespace tavrin
