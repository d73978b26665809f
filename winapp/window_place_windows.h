// SPDX-License-Identifier: MIT
#pragma once
// Where the main window opens. Its template puts it in the screen's corner
// while its boxes open centred; at first start it opens centred too.

#include <windows.h>

#include <vector>

#include "window/screen_rect.h"

namespace tavrin {

// The work areas of the screens (without the taskbar), the primary first.
std::vector<ScreenRect> ScreenWorkAreas();

// Moves `window`, keeping its size, to the middle of the primary screen.
void PlaceAtFirstStart(HWND window);

}  // namespace tavrin
