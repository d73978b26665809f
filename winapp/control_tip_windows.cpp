// SPDX-License-Identifier: MIT
#include "winapp/control_tip_windows.h"

#include <commctrl.h>

namespace tavrin {
namespace {

// Gives one dialog control a tooltip whose text can be changed and read back. The constructor
// creates the tooltip window and registers the control; setText and text then reach the same tool
// because ToolFor builds the same dialog and control pair each time. If creation fails, tooltip_
// stays null and both return early.
TTTOOLINFOW ToolFor(HWND dialog, HWND control, wchar_t* text) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // uId holds a window handle, and the tooltip subclasses that control to see its mouse messages
    // itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text;
    return tool;
}

}  // namespace

ControlTip::ControlTip(HWND dialog, HWND control) : dialog_(dialog), control_(control) {
    tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    if (!tooltip_) return;
    wchar_t empty[] = L"";
    TTTOOLINFOW tool = ToolFor(dialog_, control_, empty);
    ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Long texts wrap instead of running off the screen.
    ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 600);
}

void ControlTip::setText(const std::wstring& text) {
    if (!tooltip_) return;
    // lpszText is not const, so the message gets a writable copy.
    std::wstring copy = text;
    TTTOOLINFOW tool = ToolFor(dialog_, control_, copy.data());
    ::SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::wstring ControlTip::text() const {
    if (!tooltip_) return {};
    std::wstring text(4096, L'\0');
    TTTOOLINFOW tool = ToolFor(dialog_, control_, text.data());
    ::SendMessageW(tooltip_, TTM_GETTEXTW, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(&tool));
    text.resize(::wcslen(text.c_str()));
    return text;
}

}  // namespace tavrin
