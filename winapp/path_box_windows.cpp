// SPDX-License-Identifier: MIT
#include "winapp/path_box_windows.h"

#include <commctrl.h>

#include "winapp/wide_text_windows.h"

namespace tavrin {
namespace {

TTTOOLINFOW ToolFor(HWND dialog, HWND edit, wchar_t* text) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(edit);
    tool.lpszText = text;
    return tool;
}

}  // namespace

PathBox::PathBox(HWND dialog, HWND edit) : edit_(edit) {
    tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    if (!tooltip_) return;
    wchar_t empty[] = L"";
    TTTOOLINFOW tool = ToolFor(dialog, edit, empty);
    ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Long paths wrap instead of running off the screen.
    ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 600);
}

void PathBox::show(const std::string& path) {
    std::wstring text = Wide(path);
    ::SetWindowTextW(edit_, text.c_str());
    // The caret at the end and scrolled into view: the file's name shows.
    const LPARAM end = static_cast<LPARAM>(text.size());
    ::SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(end), end);
    ::SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
    if (!tooltip_) return;
    TTTOOLINFOW tool = ToolFor(::GetParent(edit_), edit_, text.data());
    ::SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::wstring PathBox::tooltipText() const {
    if (!tooltip_) return {};
    std::wstring text(1024, L'\0');
    TTTOOLINFOW tool = ToolFor(::GetParent(edit_), edit_, text.data());
    ::SendMessageW(tooltip_, TTM_GETTEXTW, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(&tool));
    text.resize(::wcslen(text.c_str()));
    return text;
}

}  // namespace tavrin
