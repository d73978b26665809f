// SPDX-License-Identifier: MIT
#pragma once
// `download --json`: the engine's reports as JSON events, one object per
// line on stdout, each with its port: `start`, `status` (the status line as
// the window shows it), `progress` (at each block and at least once a second
// in between, with the percent of the whole run as the windows' bar shows it
// and the phase) and `end` (the outcome, its message and the exit code). The
// README gives the schema.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "console/console_display.h"
#include "cli/port_view.h"
#include "engine/clock.h"
#include "run/run_observer.h"

namespace tavrin::cli {

// The longest a running download goes without a progress event.
inline constexpr std::chrono::milliseconds kProgressEvery{1000};

class JsonEventWindow final : public PortView {
public:
    // `label` names the port in every event; `clock` is the port's engine's.
    JsonEventWindow(ConsoleDisplay& display, Clock& clock, std::string label, std::string portName);

    void imageChecked(const std::string& image, const ImageLoad& load, const DownloadPlan& plan) override;
    // Human text: on the error stream, out of the events' way.
    void report(const std::string& text) override;
    // The `end` event, once the command has the port's last word.
    void finished(const RunEnd& end) override;

    void statusText(const std::string& text) override;
    // An event at each block, at a refresh that would leave more than
    // kProgressEvery without one, and a complete download's last (its only
    // one at 100 %).
    void progress(const RunProgress& progress) override;
    // The end event waits for the command's finish (the virtual device's
    // verdict can still change its exit code).
    void ended(const RunEnd&) override {}

private:
    // The caller holds mutex_. A `latestOnly` event (progress) may be
    // replaced by this port's next one while the reader stalls.
    void emit(const char* kind, nlohmann::ordered_json fields, bool latestOnly = false);
    void emitProgress(const RunProgress& progress, Clock::TimePoint now);

    ConsoleDisplay& display_;
    Clock& clock_;
    std::string label_;
    std::mutex mutex_;  // the engine's worker and the command's thread both emit
    bool following_ = false;  // a loaded image's download is followed
    Clock::TimePoint started_{};
    Clock::TimePoint lastProgress_{};
    std::string lastStatus_;
};

}  // namespace tavrin::cli
