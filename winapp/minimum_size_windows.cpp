// SPDX-License-Identifier: MIT
#include "winapp/minimum_size_windows.h"

#include <vector>

#include "window/minimum_window_size.h"

namespace tavrin {

// Turns the controls' laid-out places and the dialog's present frame into the smallest size the
// user can drag it to.
void LimitToLayout(HWND dialog, const std::vector<ScreenRect>& laidOut, MINMAXINFO& info) {
    RECT window{}, client{};
    ::GetWindowRect(dialog, &window);
    ::GetClientRect(dialog, &client);
    // A window 416 wide with a client area 400 wide has a frame 16 wide.
    const ScreenSize frame{(window.right - window.left) - client.right, (window.bottom - window.top) - client.bottom};
    const ScreenSize minimum = MinimumWindowSize(laidOut, frame);
    info.ptMinTrackSize.x = minimum.width;
    info.ptMinTrackSize.y = minimum.height;
}

}  // namespace tavrin
