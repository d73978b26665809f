// SPDX-License-Identifier: MIT
#include "window/minimum_window_size.h"

#include <algorithm>
#include <climits>

namespace tavrin {

ScreenSize MinimumWindowSize(const std::vector<ScreenRect>& controls, ScreenSize frame) {
    if (controls.empty()) return frame;
    // The first control always replaces INT_MAX. Right and bottom start at 0, so controls lying
    // wholly at negative coordinates add nothing.
    int left = INT_MAX, top = INT_MAX, right = 0, bottom = 0;
    for (const ScreenRect& c : controls) {
        left = std::min(left, c.x);
        top = std::min(top, c.y);
        right = std::max(right, c.x + c.width);
        bottom = std::max(bottom, c.y + c.height);
    }
    // One control at 10,12 sized 100x20 in a 16x39 frame gives 110+10+16 = 136 by 32+12+39 = 83.
    return {right + std::max(left, 0) + frame.width, bottom + std::max(top, 0) + frame.height};
}

}  // namespace tavrin
