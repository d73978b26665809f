// SPDX-License-Identifier: MIT
#include "winapp/minimum_size_windows.h"

#include <vector>

#include "window/minimum_window_size.h"

namespace tavrin {
namespace {

// Where a control is in its dialog's client area.
ScreenRect PlaceIn(HWND dialog, HWND control) {
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

}  // namespace

void LimitToLayout(HWND dialog, MINMAXINFO& info) {
    std::vector<ScreenRect> controls;
    // The dialog's own controls; hidden ones take no room. By their own
    // style: IsWindowVisible would say no for all while the dialog is hidden.
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) controls.push_back(PlaceIn(dialog, child));
    }
    RECT window{}, client{};
    ::GetWindowRect(dialog, &window);
    ::GetClientRect(dialog, &client);
    const ScreenSize frame{(window.right - window.left) - client.right, (window.bottom - window.top) - client.bottom};
    const ScreenSize minimum = MinimumWindowSize(controls, frame);
    info.ptMinTrackSize.x = minimum.width;
    info.ptMinTrackSize.y = minimum.height;
}

}  // namespace tavrin
