// SPDX-License-Identifier: MIT
#include "cli/run_records.h"

#include <algorithm>

#include "cli/outcome_message.h"
#include "engine/message_texts.h"
#include "tavrin_version.h"
#include "text/shown_text.h"

namespace tavrin::cli {
namespace {

// What a download that ended this way had sent of the image. The engine
// counts the boot blocks, then starts again for the sections.
std::int64_t bytesSent(const DownloadPlan& plan, const PortEnd& end, const DownloadEngine& engine) {
    const std::int64_t total = history::ImageBytesSent(plan);
    if (end.outcome == PortOutcome::Complete) return total;
    const StateRecord& r = engine.record();
    const bool pastBoot = plan.sequence == EntrySequence::Boot && r.m_nDownloadTotal != 0;
    const std::int64_t sent = (pastBoot ? plan.bootLength : 0) + std::int64_t(r.m_nTotalSent.load());
    return std::min(total, sent);
}

}  // namespace

RunRecords::RunRecords(const HistoryOptions& options, const char* kind, ConsoleDisplay& display)
    : log_({.kind = kind, .frontEnd = "cli", .station = "", .toolVersion = kVersion, .tag = options.tag},
           ChooseHistory(options),
           [&display](const std::string& text) { display.message("tavrin-cli: " + ShownText(text)); }) {}

RunRecords::~RunRecords() { finish(); }

std::size_t RunRecords::begin(const std::string& port, const std::string& portName, const std::string& image,
                              const ImageLoad* load, const DownloadPlan* plan) {
    Run run;
    if (plan && load && load->status == LoadStatus::Loaded) run.plan = *plan;
    run.id = log_.Begin(log_.place().kind, port, portName, image, load, plan);
    runs_.push_back(std::move(run));
    return runs_.size() - 1;
}

void RunRecords::end(std::size_t run, const PortEnd& end, const std::string& reason, const DownloadEngine& engine) {
    if (run >= runs_.size()) return;
    const bool test = log_.place().kind == "test";
    history::RunEnd ended{.outcome = OutcomeName(end.outcome),
                          .message = test && end.outcome == PortOutcome::Complete ? text::kTestCodeSent
                                                                                  : OutcomeMessage(end.outcome),
                          .reason = reason,
                          .exit_code = end.exitCode,
                          .bytes_sent = std::nullopt};
    if (ended.reason.empty() && end.outcome == PortOutcome::OpenFailed) ended.reason = engine.LastPortError();
    if (runs_[run].plan) ended.bytes_sent = bytesSent(*runs_[run].plan, end, engine);
    log_.End(runs_[run].id, std::move(ended));
}

void RunRecords::finish() { log_.Close(); }

}  // namespace tavrin::cli
