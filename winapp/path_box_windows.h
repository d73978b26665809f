// SPDX-License-Identifier: MIT
#pragma once
// A read-only edit control showing a file's path. A long path would show its
// beginning and cut off the file's name, the part the operator checks; the
// box shows the end instead, and the whole path as its tooltip.

#include <windows.h>

#include <string>

#include "winapp/control_tip_windows.h"

namespace tavrin {

class PathBox {
public:
    // `edit` is the path's edit control, a child of `dialog`.
    PathBox(HWND dialog, HWND edit);
    // `path` in UTF-8, already made safe to show.
    void show(const std::string& path);
    // The tooltip's text, as the tooltip control holds it.
    std::wstring tooltipText() const { return tip_.text(); }

private:
    HWND edit_;
    ControlTip tip_;
};

}  // namespace tavrin
