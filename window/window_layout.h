// SPDX-License-Identifier: MIT
#pragma once
// How the main window's parts use the room a larger window gives: the path,
// the product, the bar and the status line widen with it, and the status line
// also takes the height it gains, so a long reason reads whole; what stands
// right of a widened part (Open, the bar's word) keeps to the right edge, and
// what stands under the status line (the verdict's line, the buttons) keeps
// to the bottom. At the layout's own size every part is where it was laid out.

#include "window/screen_rect.h"

namespace tavrin {

enum class WindowPart {
    PortList,
    Product,
    ImagePath,
    Open,
    SerialLabel,
    Serial,
    ImageIdentity,
    Bar,
    BarWord,
    VerdictHeading,
    Status,
    Verdict,
    Download,
    Test,
    Quit,
};

// Where `part`, laid out at `laidOut`, goes in a window whose client area is
// `extra` larger than the layout's (never smaller: the window is not made
// smaller than its layout).
ScreenRect GrownPlace(WindowPart part, const ScreenRect& laidOut, ScreenSize extra);

}  // namespace tavrin
