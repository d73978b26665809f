// SPDX-License-Identifier: MIT
#include "winapp/centre_on_owner_windows.h"

#include "window/centred_place.h"

namespace tavrin {

namespace {

// Centres a dialog over its owner: RectOf turns Win32 edge rectangles into position and size,
// CentredOn picks the place from them and the monitor's work area, and only the position is
// applied.
ScreenRect RectOf(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

}  // namespace

void CentreOnOwner(HWND dialog) {
    const HWND owner = ::GetWindow(dialog, GW_OWNER);
    if (!owner) return;
    RECT ownerFrame{}, frame{};
    ::GetWindowRect(owner, &ownerFrame);
    ::GetWindowRect(dialog, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // Without the monitor's work area the dialog stays where it is.
    if (!::GetMonitorInfoW(::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const ScreenRect placed = CentredOn(RectOf(ownerFrame), {frame.right - frame.left, frame.bottom - frame.top},
                                        RectOf(monitor.rcWork));
    ::SetWindowPos(dialog, nullptr, placed.x, placed.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace tavrin
