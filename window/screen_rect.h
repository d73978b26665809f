// SPDX-License-Identifier: MIT
#pragma once
// Rectangles on the screen in pixels, as both toolkits give them.

namespace tavrin {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

struct ScreenSize {
    int width = 0;
    int height = 0;
    bool operator==(const ScreenSize&) const = default;
};

}  // namespace tavrin
