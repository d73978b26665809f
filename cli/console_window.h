// SPDX-License-Identifier: MIT
#pragma once
// The command line's side of the window operations: status texts become
// lines, the progress bar a progress line with the time left, message boxes
// go to stderr and are answered OK. All of it goes through the display, each
// line whole and under this port's label.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "cli/console_display.h"
#include "cli/port_view.h"
#include "engine/clock.h"

namespace tavrin::cli {

class ConsoleWindow final : public PortView {
public:
    // `label` prefixes every line ("" for a single port); `clock` is the
    // port's engine's.
    ConsoleWindow(ConsoleDisplay& display, Clock& clock, std::size_t index, std::string label, std::string portName);

    void imageChecked(const std::string& image, const ImageLoad& load, const DownloadPlan& plan,
                      const DownloadEngine& engine) override;
    // Redraws the progress line on a terminal.
    void refresh() override;
    void report(const std::string& text) override;
    void ended(const PortEnd& end, const std::string& reason) override;

    void setStatusText(const std::string& text) override;
    void setProgressRange(std::uint32_t high) override;
    void setProgressPosition(std::uint32_t position) override;
    MessageAnswer messageBox(const std::string& text, MessageButtons buttons, const std::string& detail = {}) override;

private:
    void drawProgress();
    // A line of this port's on the error stream.
    void message(const std::string& text);
    std::string labelled(const std::string& text) const;

    ConsoleDisplay& display_;
    Clock& clock_;
    std::size_t index_;
    std::string label_;
    const DownloadEngine* engine_ = nullptr;  // set while a download is followed
    std::mutex mutex_;  // the engine's worker and the command's thread both draw
    DownloadPlan plan_;
    Clock::TimePoint started_{};
    std::string lastStatus_;
    std::uint32_t range_ = 0;
    std::uint32_t position_ = 0;
    bool progressShown_ = false;
};

}  // namespace tavrin::cli
