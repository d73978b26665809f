// SPDX-License-Identifier: MIT
#include "cli/run_records.h"

#include "tavrin_version.h"
#include "text/shown_text.h"

namespace tavrin::cli {

// Keeps one history record per port run: begin() opens it and returns its index in `runs_`, end()
// completes it by that index, and finish() closes the log. The destructor closes the log too,
// which covers early returns. The display is held by reference for warnings, so it must outlive
// this object.
RunRecords::RunRecords(const HistoryOptions& options, const char* kind, ConsoleDisplay& display)
    : log_({.kind = kind, .frontEnd = "cli", .station = "", .toolVersion = kVersion, .tag = options.tag},
           ChooseHistory(options),
           [&display](const std::string& text) { display.message("tavrin-cli: " + ShownText(text)); }) {}

RunRecords::~RunRecords() { finish(); }

std::size_t RunRecords::begin(const std::string& port, const std::string& portName, const std::string& image,
                              const ImageLoad* load, const DownloadPlan* plan) {
    Run run;
    // The plan is kept only for an image that loaded; its presence is what later lets end() store
    // a byte count.
    if (plan && load && load->status == LoadStatus::Loaded) run.plan = *plan;
    run.id = log_.Begin(log_.place().kind, port, portName, image, load, plan);
    runs_.push_back(std::move(run));
    return runs_.size() - 1;
}

void RunRecords::end(std::size_t run, const RunEnd& end) {
    if (run >= runs_.size()) return;
    history::EndFields ended{.outcome = OutcomeName(end.outcome),
                          .message = end.message,
                          .reason = end.reason,
                          .exit_code = end.exitCode,
                          .bytes_sent = std::nullopt};
    // A test has no plan, so its byte count stays empty rather than 0.
    if (runs_[run].plan) ended.bytes_sent = std::int64_t(end.bytesSent);
    log_.End(runs_[run].id, std::move(ended));
}

void RunRecords::finish() { log_.Close(); }

}  // namespace tavrin::cli
