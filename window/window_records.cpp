// SPDX-License-Identifier: MIT
#include "window/window_records.h"

namespace tavrin {

// Passes each run's start and end on to the run log, tied together by the id that Begin returns
// and running_ holds until the end. There is room for one id, so each started() needs its ended()
// before the next.
WindowRecords::WindowRecords(const std::string& toolVersion, std::function<void(const std::string&)> warn)
    : WindowRecords(toolVersion, history::ChooseHistory({}), std::move(warn)) {}

WindowRecords::WindowRecords(const std::string& toolVersion, const history::HistoryChoice& choice,
                             std::function<void(const std::string&)> warn)
    : log_({.kind = "", .frontEnd = "window", .station = "", .toolVersion = toolVersion, .tag = ""}, choice,
           std::move(warn)) {}

WindowRecords::~WindowRecords() { close(); }

void WindowRecords::started(const char* kind, const std::string& port, const std::string& portName,
                            const std::string& imagePath, const ImageLoad* load, const DownloadPlan* plan) {
    // A second start before the end would overwrite the id, and the first run could no longer be
    // ended.
    running_ = log_.Begin(kind, port, portName, imagePath, load, plan);
}

void WindowRecords::ended(const std::string& outcome, const std::string& message, const std::string& reason,
                          int exitCode, std::optional<std::int64_t> bytesSent) {
    // The id is cleared only after End has used it.
    log_.End(running_, {outcome, message, reason, exitCode, bytesSent});
    running_.clear();
}

void WindowRecords::close() { log_.Close(); }

}  // namespace tavrin
