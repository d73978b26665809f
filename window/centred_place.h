// SPDX-License-Identifier: MIT
#pragma once
// Where a box goes over the window that opened it: centred on that window,
// and moved back onto the screen's work area when centring would put part of
// it off the screen (a window at the screen's edge).

#include "window/screen_rect.h"

namespace tavrin {

ScreenRect CentredOn(const ScreenRect& owner, ScreenSize size, const ScreenRect& workArea);

}  // namespace tavrin
