// SPDX-License-Identifier: MIT
#include "winapp/centred_windows.h"

#include "window/centred_rect.h"

namespace tavrin {

// Moves a window over the given owner without resizing, restacking or activating it: both frames
// become position and size, and CentredOn picks the place. Without an owner, or when either frame
// cannot be read, the window stays put.
void CentreOnOwner(HWND window, HWND owner) {
    RECT frame{}, ownerFrame{};
    if (!::GetWindowRect(window, &frame) || !owner || !::GetWindowRect(owner, &ownerFrame)) return;
    MONITORINFO monitor{};
    // GetMonitorInfoW needs cbSize set before the call.
    monitor.cbSize = sizeof monitor;
    ScreenRect work;
    if (::GetMonitorInfoW(::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
        work = {monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right - monitor.rcWork.left,
                monitor.rcWork.bottom - monitor.rcWork.top};
    }
    const ScreenRect place = CentredOn(
        {ownerFrame.left, ownerFrame.top, ownerFrame.right - ownerFrame.left, ownerFrame.bottom - ownerFrame.top},
        {frame.right - frame.left, frame.bottom - frame.top}, work);
    ::SetWindowPos(window, nullptr, place.x, place.y, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace tavrin
