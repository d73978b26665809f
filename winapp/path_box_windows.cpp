// SPDX-License-Identifier: MIT
#include "winapp/path_box_windows.h"

#include "winapp/wide_text_windows.h"

namespace tavrin {

PathBox::PathBox(HWND dialog, HWND edit) : edit_(edit), tip_(dialog, edit) {}

void PathBox::show(const std::string& path) {
    const std::wstring text = Wide(path);
    ::SetWindowTextW(edit_, text.c_str());
    // The caret at the end and scrolled into view: the file's name shows.
    const LPARAM end = static_cast<LPARAM>(text.size());
    ::SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(end), end);
    ::SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
    tip_.setText(text);
}

}  // namespace tavrin
