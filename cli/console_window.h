#pragma once
// The command line's side of the window operations: status texts become
// lines, the progress bar a progress line with the time left from the
// download plan, message boxes go to stderr and are answered OK. All of it
// goes through the display, each line whole and under this port's label.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "cli/console_display.h"
#include "engine/download_plan.h"
#include "engine/state_record.h"
#include "engine/window_operations.h"

namespace tavrin::cli {

class ConsoleWindow final : public WindowOperations {
public:
    // `label` prefixes every line ("" for a single port); `portName` is what
    // the port list would have selected.
    ConsoleWindow(ConsoleDisplay& display, std::size_t index, std::string label, std::string portName);

    // The download's plan and record, for the time left; set before it starts.
    void follow(const DownloadPlan& plan, const StateRecord& record);
    // Redraws the progress line so the times move on during long delays.
    void refresh();
    // A line of this port's on the error stream.
    void message(const std::string& text);

    void setStatusText(const std::string& text) override;
    void setProgressRange(std::uint32_t high) override;
    void setProgressPosition(std::uint32_t position) override;
    void enableDownloadButton(bool) override {}
    void setDownloadButtonText(const std::string&) override {}
    void enableQuitButton(bool) override {}
    void enablePortList(bool) override {}
    std::optional<std::string> selectedPortText() override { return portName_; }
    MessageAnswer messageBox(const std::string& text, MessageButtons buttons, const std::string& detail = {}) override;

private:
    void drawProgress();
    std::string labelled(const std::string& text) const;

    ConsoleDisplay& display_;
    std::size_t index_;
    std::string label_;
    std::string portName_;
    DownloadPlan plan_;
    const StateRecord* record_ = nullptr;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::mutex mutex_;  // the engine's worker and the command's thread both draw
    std::string lastStatus_;
    std::uint32_t range_ = 0;
    std::uint32_t position_ = 0;
    bool progressShown_ = false;
    // The state last seen and since when: the plan's time left counts from
    // the start of that state's delay.
    std::int32_t lastState_ = -1;
    std::chrono::steady_clock::time_point stateSince_{};
};

}  // namespace tavrin::cli
