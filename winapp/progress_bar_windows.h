#pragma once
// The progress bar control (1005) with its text drawn over it: the classic
// control has none. What it shows comes from ProgressBarModel; while a
// download runs the text is redrawn a few times a second, so the time left
// counts down through the long delays.

#include <windows.h>

#include <cstdint>
#include <string>

#include "engine/clock.h"
#include "engine/download_engine.h"
#include "engine/download_plan.h"
#include "engine/progress_bar_model.h"

namespace tavrin {

class ProgressBar {
public:
    ProgressBar(HWND bar, Clock& clock);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void setRange(std::uint32_t high);
    void setPosition(std::uint32_t position);
    void beginStart(const DownloadPlan& plan);
    void undoStart();
    void follow(const DownloadPlan& plan, const DownloadEngine& engine);
    void end(bool complete);

    // The text drawn over the bar; empty before the first download.
    std::string text() const;

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);
    void draw();
    void paintText();

    HWND bar_;
    ProgressBarModel model_;
};

}  // namespace tavrin
