// SPDX-License-Identifier: MIT
#pragma once
// Where the main window opens. Its template puts it in the screen's corner
// while its boxes open centred; it opens where it was left, and at first
// start centred too.

#include <windows.h>

#include <optional>
#include <vector>

#include "window/remembered_window.h"
#include "window/screen_rect.h"

namespace tavrin {

// The work areas of the screens (without the taskbar), the primary first.
std::vector<ScreenRect> ScreenWorkAreas();

// Moves `window` where it was left (`remembered`) when a screen still shows
// that place, else, keeping its size, to the middle of the primary screen.
void PlaceAtStart(HWND window, const std::optional<WindowPlace>& remembered);

}  // namespace tavrin
