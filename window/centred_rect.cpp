// SPDX-License-Identifier: MIT
#include "window/centred_rect.h"

#include <algorithm>

namespace tavrin {
namespace {

// `start` moved so that [start, start + length) lies in [low, low + room);
// the low edge wins when it cannot.
int Inside(int start, int length, int low, int room) { return std::max(low, std::min(start, low + room - length)); }

}  // namespace

ScreenRect CentredOn(const ScreenRect& owner, ScreenSize size, const ScreenRect& workArea) {
    const int x = owner.x + (owner.width - size.width) / 2;
    const int y = owner.y + (owner.height - size.height) / 2;
    if (workArea.width <= 0 || workArea.height <= 0) return {x, y, size.width, size.height};
    return {Inside(x, size.width, workArea.x, workArea.width), Inside(y, size.height, workArea.y, workArea.height),
            size.width, size.height};
}

}  // namespace tavrin
