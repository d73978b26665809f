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
#include "run/run_observer.h"

namespace tavrin::cli {

class ConsoleWindow final : public PortView {
public:
    // `label` prefixes every line ("" for a single port); `clock` is the
    // port's engine's.
    ConsoleWindow(ConsoleDisplay& display, Clock& clock, std::size_t index, std::string label, std::string portName);

    void imageChecked(const std::string& image, const ImageLoad& load, const DownloadPlan& plan) override;
    void report(const std::string& text) override;
    void finished(const RunEnd& end) override;

    void statusText(const std::string& text) override;
    // The progress line, at each block and each refresh; at the end only a
    // complete download's (the one line at 100 %).
    void progress(const RunProgress& progress) override;
    // A failure's text and reason, as soon as the run ends.
    void ended(const RunEnd& end) override;

private:
    void drawProgress(const RunProgress& progress);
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
    Clock::TimePoint started_{};
    std::string lastStatus_;
    bool progressShown_ = false;
    bool endTold_ = false;  // the engine's end report came
};

}  // namespace tavrin::cli
