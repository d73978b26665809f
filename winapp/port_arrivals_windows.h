// SPDX-License-Identifier: MIT
#pragma once
// Windows tells every top-level window when devices come and go
// (WM_DEVICECHANGE); the port list is scanned again only for the messages
// that can mean a serial port appeared or vanished.

#include <windows.h>

namespace tavrin {

// True for a WM_DEVICECHANGE's `wParam`/`lParam` after which the port list
// may differ: a port arrived or was removed, or the device tree changed.
bool PortsMayHaveChanged(WPARAM wParam, LPARAM lParam);

}  // namespace tavrin
