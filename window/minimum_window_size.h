// SPDX-License-Identifier: MIT
#pragma once
// A window shrunk below its layout hides controls (Cancel among them). Its
// smallest size is what shows every control with the layout's own margins:
// the space left and above the controls again right and below them.

#include <vector>

#include "window/screen_rect.h"

namespace tavrin {

// `controls` in the window's client coordinates; `frame` what the window's
// borders and caption add to its client area.
ScreenSize MinimumWindowSize(const std::vector<ScreenRect>& controls, ScreenSize frame);

}  // namespace tavrin
