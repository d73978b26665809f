// SPDX-License-Identifier: MIT
#include "window/centred_place.h"

#include <algorithm>

namespace tavrin {

namespace {

// `at` moved so that [at, at + length) lies in [start, start + room), its
// start kept in view when it is longer than the room.
int Within(int at, int length, int start, int room) { return std::max(start, std::min(at, start + room - length)); }

}  // namespace

ScreenRect CentredOn(const ScreenRect& owner, ScreenSize size, const ScreenRect& workArea) {
    const int x = owner.x + (owner.width - size.width) / 2;
    const int y = owner.y + (owner.height - size.height) / 2;
    return {Within(x, size.width, workArea.x, workArea.width), Within(y, size.height, workArea.y, workArea.height),
            size.width, size.height};
}

}  // namespace tavrin
