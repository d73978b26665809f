// SPDX-License-Identifier: MIT
#include "window/window_layout.h"

#include <algorithm>

namespace tavrin {

namespace {

// Works out a part's place in a larger window: AnchorOf says which of its x, y, width and height
// follow the window, and GrownPlace adds the extra room to those alone. No state is kept, so
// passing an already grown rectangle would add the room twice.
struct Anchor {
    bool widen = false;
    bool heighten = false;
    bool toRight = false;
    bool toBottom = false;
};

Anchor AnchorOf(WindowPart part) {
    switch (part) {
        case WindowPart::Product:
        case WindowPart::ImagePath:
        case WindowPart::ImageIdentity:
        case WindowPart::Bar:
        case WindowPart::VerdictHeading: return {.widen = true};
        case WindowPart::Open:
        case WindowPart::BarWord: return {.toRight = true};
        case WindowPart::Status: return {.widen = true, .heighten = true};
        case WindowPart::Verdict: return {.widen = true, .toBottom = true};
        case WindowPart::Download:
        case WindowPart::Test:
        case WindowPart::Quit: return {.toBottom = true};
        // These keep their place and size; a part without a case here would too.
        case WindowPart::PortList:
        case WindowPart::SerialLabel:
        case WindowPart::Serial: break;
    }
    return {};
}

}  // namespace

ScreenRect GrownPlace(WindowPart part, const ScreenRect& laidOut, ScreenSize extra) {
    const Anchor anchor = AnchorOf(part);
    // A negative extra counts as zero: with {-20, 50} Status keeps its width and gains 50 in
    // height.
    const int dx = std::max(extra.width, 0);
    const int dy = std::max(extra.height, 0);
    ScreenRect place = laidOut;
    if (anchor.widen) place.width += dx;
    if (anchor.heighten) place.height += dy;
    if (anchor.toRight) place.x += dx;
    if (anchor.toBottom) place.y += dy;
    return place;
}

}  // namespace tavrin
