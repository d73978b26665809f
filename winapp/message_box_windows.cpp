// SPDX-License-Identifier: MIT
#include "winapp/message_box_windows.h"

#include <vector>

#include "winapp/program_font_windows.h"
#include "window/window_texts.h"
#include "winapp/question_box_windows.h"
#include "winapp/wide_text_windows.h"

namespace tavrin {

namespace {

// The message box's text control.
constexpr int kMessageText = 0xFFFF;

// The font a box of this thread about to show gets for its text, and the
// hook that gives it (one box at a time on a thread: they are modal).
thread_local HFONT t_boxFont = nullptr;
thread_local HHOOK t_boxHook = nullptr;

// The box was laid out for its usual font: the text gets the font that draws
// it, and the box grows by what the text needs more in that font.
void UseFontInBox(HWND box, HFONT font) {
    const HWND text = ::GetDlgItem(box, kMessageText);
    if (!text) return;
    ::SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    RECT place{};
    ::GetWindowRect(text, &place);
    ::MapWindowPoints(HWND_DESKTOP, box, reinterpret_cast<POINT*>(&place), 2);
    std::wstring shown(static_cast<std::size_t>(::GetWindowTextLengthW(text)) + 1, L'\0');
    shown.resize(static_cast<std::size_t>(::GetWindowTextW(text, shown.data(), static_cast<int>(shown.size()))));
    const HDC dc = ::GetDC(text);
    const HGDIOBJ old = ::SelectObject(dc, font);
    RECT need{0, 0, place.right - place.left, 0};
    ::DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::ReleaseDC(text, dc);
    const int more = (need.bottom - need.top) - (place.bottom - place.top);
    if (more <= 0) return;
    ::SetWindowPos(text, nullptr, 0, 0, place.right - place.left, need.bottom - need.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (child == text) continue;
        RECT r{};
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(HWND_DESKTOP, box, reinterpret_cast<POINT*>(&r), 2);
        if (r.top >= place.bottom) ::SetWindowPos(child, nullptr, r.left, r.top + more, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    RECT frame{};
    ::GetWindowRect(box, &frame);
    ::SetWindowPos(box, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + more,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK BoxHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && t_boxFont) {
        const HWND box = reinterpret_cast<HWND>(wParam);
        wchar_t className[16] = {};
        ::GetClassNameW(box, className, 16);
        if (std::wstring(className) == L"#32770") {
            UseFontInBox(box, t_boxFont);
            t_boxFont = nullptr;
        }
    }
    return ::CallNextHookEx(t_boxHook, code, wParam, lParam);
}

HFONT MessageFont() {
    static const HFONT font = [] {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        return ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)
                   ? ::CreateFontIndirectW(&metrics.lfMessageFont)
                   : nullptr;
    }();
    return font;
}

BOOL CALLBACK CancelQuestion(HWND window, LPARAM owner) {
    wchar_t className[16] = {};
    ::GetClassNameW(window, className, 16);
    HWND cancel = ::GetDlgItem(window, IDCANCEL);
    int safe = IDCANCEL;
    if (!cancel) {
        cancel = ::GetDlgItem(window, IDNO);
        safe = IDNO;
    }
    if (::GetWindow(window, GW_OWNER) == reinterpret_cast<HWND>(owner) && std::wstring(className) == L"#32770" &&
        cancel && ::IsWindowVisible(window))
        ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(safe, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
    return TRUE;
}

}  // namespace

MessageAnswer ShowMessageBox(HWND owner, const std::string& text, MessageButtons buttons, const std::string& detail) {
    // The system's box has no buttons that say "Stop" and "Keep going".
    if (buttons == MessageButtons::StopOrKeepGoing)
        return AskQuestion(owner, {text, detail, text::kStopButton, text::kKeepGoingButton}) ? MessageAnswer::Ok
                                                                                              : MessageAnswer::Cancel;
    const std::string shown = detail.empty() ? text : text + "\n\n" + detail;
    // A question's safe answer (Cancel, No) is the second button: the default.
    const UINT style = buttons == MessageButtons::Ok         ? MB_OK
                       : buttons == MessageButtons::OkCancel ? MB_OKCANCEL | MB_DEFBUTTON2
                                                             : MB_YESNO | MB_DEFBUTTON2;
    const std::wstring wide = Wide(shown);
    // A text the system's message font cannot draw whole ("文件出错" on a
    // system without a Chinese font) is drawn in the program's own font.
    const HFONT usual = MessageFont();
    const HFONT font = FontThatDraws(wide, usual);
    if (font != usual) {
        t_boxFont = font;
        t_boxHook = ::SetWindowsHookExW(WH_CBT, BoxHook, nullptr, ::GetCurrentThreadId());
    }
    const int answer = ::MessageBoxW(owner, wide.c_str(), L"tavrin", style);
    if (t_boxHook) {
        ::UnhookWindowsHookEx(t_boxHook);
        t_boxHook = nullptr;
    }
    t_boxFont = nullptr;
    return answer == IDOK || answer == IDYES ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

void CloseOpenQuestions(HWND owner) {
    ::EnumThreadWindows(::GetWindowThreadProcessId(owner, nullptr), CancelQuestion, reinterpret_cast<LPARAM>(owner));
}

}  // namespace tavrin
