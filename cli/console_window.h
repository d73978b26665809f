// SPDX-License-Identifier: MIT
#pragma once
// The command line's side of the engine's reports: status texts become
// lines, the progress a progress line as the windows' bar counts it (the
// percent of the whole run and the time left) with the phase and its bytes, a failure's text
// and reason go to stderr. All of it goes through the display, each
// line whole and under this port's label.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "console/console_display.h"
#include "cli/port_view.h"
#include "engine/clock.h"
#include "engine/progress_bar_model.h"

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
    void finished(const RunEnd& end) override;

    void statusText(const std::string& text) override;
    void progress(const ProgressReport& report) override;
    // A failure's text and reason, as soon as the run ends.
    void ended(const RunEnd& end) override;

private:
    void drawProgress();
    // A line of this port's on the error stream.
    void message(const std::string& text);
    // The fixed text stays a line of its own, as scripts look for it; the
    // reason follows on the next.
    void tell(const RunEnd& end);
    std::string labelled(const std::string& text) const;

    ConsoleDisplay& display_;
    Clock& clock_;
    std::size_t index_;
    std::string label_;
    std::mutex mutex_;  // the engine's worker and the command's thread both draw
    ProgressBarModel bar_;  // the windows' bar: the percent and the time left
    Clock::TimePoint started_{};
    std::string lastStatus_;
    bool progressShown_ = false;
    bool endTold_ = false;  // the engine's end report came
};

}  // namespace tavrin::cli
