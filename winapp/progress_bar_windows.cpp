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

ProgressBar::ProgressBar(HWND bar, Clock& clock) : bar_(bar), model_(clock) {
    ::SetWindowSubclass(bar_, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    draw();
}

ProgressBar::~ProgressBar() {
    ::KillTimer(bar_, kCountdownTimer);
    ::RemoveWindowSubclass(bar_, SubclassProc, kSubclassId);
}

void ProgressBar::setRange(std::uint32_t high) {
    model_.setRange(high);
    draw();
}

void ProgressBar::setPosition(std::uint32_t position) {
    model_.setPosition(position);
    draw();
}

void ProgressBar::beginStart(const DownloadPlan& plan) {
    model_.beginStart(plan);
    draw();
}

void ProgressBar::undoStart() {
    model_.undoStart();
    draw();
}

void ProgressBar::follow(const DownloadPlan& plan, const DownloadEngine& engine) {
    model_.follow(plan, engine);
    ::SetTimer(bar_, kCountdownTimer, kCountdownMilliseconds, nullptr);
    ::InvalidateRect(bar_, nullptr, FALSE);
}

void ProgressBar::end(bool complete) {
    ::KillTimer(bar_, kCountdownTimer);
    model_.end(complete);
    draw();
}

std::string ProgressBar::text() const { return model_.textVisible() ? model_.text() : std::string(); }

void ProgressBar::draw() {
    ::SendMessageW(bar_, PBM_SETRANGE32, 0, model_.barRange());
    ::SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(model_.barPosition()), 0);
    // Steps too small for a chunk of their own change the text all the same.
    ::InvalidateRect(bar_, nullptr, FALSE);
}

void ProgressBar::paintText() {
    if (!model_.textVisible()) return;
    const std::wstring text = Wide(model_.text());
    const HDC dc = ::GetDC(bar_);
    const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(::GetParent(bar_), WM_GETFONT, 0, 0));
    const HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    RECT area;
    ::GetClientRect(bar_, &area);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (old) ::SelectObject(dc, old);
    ::ReleaseDC(bar_, dc);
}

LRESULT CALLBACK ProgressBar::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR self) {
    auto* bar = reinterpret_cast<ProgressBar*>(self);
    if (message == WM_TIMER && wParam == kCountdownTimer) {
        ::InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
    if (message == WM_PAINT) bar->paintText();
    return result;
}

}  // namespace tavrin
