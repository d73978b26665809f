// SPDX-License-Identifier: MIT
#include "winapp/progress_bar_windows.h"

#include <commctrl.h>

#include "winapp/wide_text_windows.h"

namespace tavrin {

namespace {

constexpr UINT_PTR kSubclassId = 1005;
constexpr UINT_PTR kCountdownTimer = 0x7A1;
// How often the time left is redrawn: its seconds change on time.
constexpr UINT kCountdownMilliseconds = 250;

}  // namespace

ProgressBar::ProgressBar(HWND bar, std::function<void()> tick) : bar_(bar), tick_(std::move(tick)) {
    ::SetWindowSubclass(bar_, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

ProgressBar::~ProgressBar() {
    ::KillTimer(bar_, kCountdownTimer);
    ::RemoveWindowSubclass(bar_, SubclassProc, kSubclassId);
}

void ProgressBar::draw(int range, int position) {
    ::SendMessageW(bar_, PBM_SETRANGE32, 0, range);
    ::SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    // Steps too small for a chunk of their own change the text all the same.
    ::InvalidateRect(bar_, nullptr, FALSE);
}

void ProgressBar::setText(bool visible, const std::string& text) {
    textVisible_ = visible;
    text_ = Wide(text);
    ::InvalidateRect(bar_, nullptr, FALSE);
}

void ProgressBar::mark(BarMark mark) {
    // Themed bars take the state (green, red); classic ones the colour.
    const bool failed = mark == BarMark::Failed || mark == BarMark::Cancelled;
    ::SendMessageW(bar_, PBM_SETSTATE, failed ? PBST_ERROR : PBST_NORMAL, 0);
    const COLORREF colour = mark == BarMark::Complete ? RGB(0x2E, 0x9D, 0x3A)
                            : failed                  ? RGB(0xC6, 0x28, 0x28)
                                                      : CLR_DEFAULT;
    ::SendMessageW(bar_, PBM_SETBARCOLOR, 0, static_cast<LPARAM>(colour));
    ::InvalidateRect(bar_, nullptr, FALSE);
}

void ProgressBar::runCountdown(bool on) {
    if (on)
        ::SetTimer(bar_, kCountdownTimer, kCountdownMilliseconds, nullptr);
    else
        ::KillTimer(bar_, kCountdownTimer);
}

void ProgressBar::paintText() {
    if (!textVisible_) return;
    const HDC dc = ::GetDC(bar_);
    const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(::GetParent(bar_), WM_GETFONT, 0, 0));
    const HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    RECT area;
    ::GetClientRect(bar_, &area);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::DrawTextW(dc, text_.c_str(), static_cast<int>(text_.size()), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (old) ::SelectObject(dc, old);
    ::ReleaseDC(bar_, dc);
}

LRESULT CALLBACK ProgressBar::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR self) {
    auto* bar = reinterpret_cast<ProgressBar*>(self);
    if (message == WM_TIMER && wParam == kCountdownTimer) {
        if (bar->tick_) bar->tick_();
        return 0;
    }
    // wine's control takes no state and answers "normal" to every question:
    // the bar keeps the state it was given, so a probe reads what it shows.
    if (message == PBM_GETSTATE) return bar->state_;
    const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
    if (message == PBM_SETSTATE && (wParam == PBST_NORMAL || wParam == PBST_ERROR || wParam == PBST_PAUSED)) {
        const LRESULT before = bar->state_;
        bar->state_ = static_cast<LRESULT>(wParam);
        return before;
    }
    if (message == WM_PAINT) bar->paintText();
    return result;
}

}  // namespace tavrin
