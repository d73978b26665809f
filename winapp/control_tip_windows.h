// SPDX-License-Identifier: MIT
#pragma once
// A tooltip over one control of a dialog: the whole of a text the control
// may show only in part (a long path, a status line with a long reason).

#include <windows.h>

#include <string>

namespace tavrin {

class ControlTip {
public:
    // `control` is a child of `dialog`.
    ControlTip(HWND dialog, HWND control);
    ControlTip(const ControlTip&) = delete;
    ControlTip& operator=(const ControlTip&) = delete;
    void setText(const std::wstring& text);
    // The tooltip's text, as the tooltip control holds it.
    std::wstring text() const;

private:
    HWND dialog_;
    HWND control_;
    HWND tooltip_ = nullptr;
};

}  // namespace tavrin
