// SPDX-License-Identifier: MIT
#pragma once
// The progress bar control (1005) with its text drawn over it: the classic
// control has none. While the countdown runs, a timer asks for the text a
// few times a second, so the time left counts down through the long delays.

#include <windows.h>

#include <functional>
#include <string>

#include "window/window_view.h"

namespace tavrin {

class ProgressBar {
public:
    // `tick` runs at every beat of the countdown, on the window's thread.
    ProgressBar(HWND bar, std::function<void()> tick);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void draw(int range, int position);
    // The text over the bar; nothing is drawn when not visible.
    void setText(bool visible, const std::string& text);
    void runCountdown(bool on);
    void mark(BarMark mark);

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);
    void paintText();

    HWND bar_;
    std::function<void()> tick_;
    bool textVisible_ = false;
    std::wstring text_;
    // PBST_NORMAL, PBST_ERROR: as PBM_GETSTATE answers it.
    LRESULT state_ = 1;
};

}  // namespace tavrin
