// SPDX-License-Identifier: MIT
#pragma once
// WM_GETMINMAXINFO for a dialog whose controls grow with it: never smaller
// than what shows them all at their laid-out places (MinimumWindowSize).

#include <windows.h>

#include <vector>

#include "window/screen_rect.h"

namespace tavrin {

// Sets `info`'s smallest tracking size from where `dialog`'s controls are
// laid out (client coordinates at the template's size), not where a larger
// window has them now: the window can be made small again.
void LimitToLayout(HWND dialog, const std::vector<ScreenRect>& laidOut, MINMAXINFO& info);

}  // namespace tavrin
