// SPDX-License-Identifier: MIT
#pragma once
// `download --json`: the window operations as JSON events, one object per
// line on stdout, each with its port: `start`, `status` (the status line as
// the window shows it), `progress` (at each block and at least once a second
// in between) and `end` (the outcome, its message and the exit code). The
// README gives the schema.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/console_display.h"
#include "cli/port_view.h"
#include "engine/clock.h"

namespace tavrin::cli {

// The longest a running download goes without a progress event.
inline constexpr std::chrono::milliseconds kProgressEvery{1000};

class JsonEventWindow final : public PortView {
public:
    // `label` names the port in every event; `clock` is the port's engine's.
    JsonEventWindow(ConsoleDisplay& display, Clock& clock, std::string label, std::string portName);

    void imageChecked(const std::string& image, const ImageLoad& load, const DownloadPlan& plan,
                      const DownloadEngine& engine) override;
    void refresh() override;
    // Human text: on the error stream, out of the events' way.
    void report(const std::string& text) override;
    void ended(const PortEnd& end, const std::string& reason) override;

    void setStatusText(const std::string& text) override;
    void setProgressRange(std::uint32_t high) override;
    void setProgressPosition(std::uint32_t position) override;
    // Kept for the end event and answered OK.
    MessageAnswer messageBox(const std::string& text, MessageButtons buttons, const std::string& detail = {}) override;

private:
    // The caller holds mutex_. A `latestOnly` event (progress) may be
    // replaced by this port's next one while the reader stalls.
    void emit(const char* kind, nlohmann::ordered_json fields, bool latestOnly = false);
    void emitProgress(Clock::TimePoint now);

    ConsoleDisplay& display_;
    Clock& clock_;
    std::string label_;
    std::mutex mutex_;  // the engine's worker and the command's thread both emit
    const DownloadEngine* engine_ = nullptr;  // set while a download is followed
    DownloadPlan plan_;
    Clock::TimePoint started_{};
    Clock::TimePoint lastProgress_{};
    std::string lastStatus_;
    // The boot path's bar counts the boot section first, then starts again
    // for the sections: the events count both in one total.
    int rangesSet_ = 0;
    std::uint32_t position_ = 0;
    std::string lastMessage_;
    std::string lastDetail_;
};

}  // namespace tavrin::cli
