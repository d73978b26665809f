// SPDX-License-Identifier: MIT
#include "winapp/window_place_windows.h"

#include "window/remembered_window.h"

namespace tavrin {
namespace {

// Lists the screens' work areas and moves a window to the frame WindowFrameAtStart works out from
// them. AddWorkArea runs once per monitor and appends to the vector whose address travels in its
// LPARAM. FromRect turns edges into origin and size: left 100 and right 500 give x 100, width 400.
ScreenRect FromRect(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM areas) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // TRUE continues the enumeration, so a monitor that cannot be read is skipped and the others
    // still count.
    if (!::GetMonitorInfoW(monitor, &info)) return TRUE;
    auto& list = *reinterpret_cast<std::vector<ScreenRect>*>(areas);
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        list.insert(list.begin(), FromRect(info.rcWork));
    else
        list.push_back(FromRect(info.rcWork));
    return TRUE;
}

}  // namespace

std::vector<ScreenRect> ScreenWorkAreas() {
    std::vector<ScreenRect> areas;
    ::EnumDisplayMonitors(nullptr, nullptr, AddWorkArea, reinterpret_cast<LPARAM>(&areas));
    // With no monitor listed, the system's single work area stands in; if that fails too, the list
    // stays empty.
    if (areas.empty()) {
        RECT work{};
        if (::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) areas.push_back(FromRect(work));
    }
    return areas;
}

void PlaceAtStart(HWND window, const std::optional<WindowPlace>& remembered) {
    RECT frame{};
    if (!::GetWindowRect(window, &frame)) return;
    const ScreenRect place = WindowFrameAtStart(remembered, frame.right - frame.left, frame.bottom - frame.top,
                                                ScreenWorkAreas());
    ::SetWindowPos(window, nullptr, place.x, place.y, place.width, place.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace tavrin
