// SPDX-License-Identifier: MIT
#pragma once
// WM_GETMINMAXINFO for a dialog whose controls keep their places: never
// smaller than what shows them all (MinimumWindowSize).

#include <windows.h>

namespace tavrin {

// Sets `info`'s smallest tracking size from `dialog`'s child controls.
void LimitToLayout(HWND dialog, MINMAXINFO& info);

}  // namespace tavrin
