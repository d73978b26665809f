// SPDX-License-Identifier: MIT
#pragma once
// Where a window's own dialog opens: centred on the window, moved back onto
// the screen's work area where it would reach past an edge.

#include "window/screen_rect.h"

namespace tavrin {

ScreenRect CentredOn(const ScreenRect& owner, ScreenSize size, const ScreenRect& workArea);

}  // namespace tavrin
