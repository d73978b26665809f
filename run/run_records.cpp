// SPDX-License-Identifier: MIT
#include "run/run_records.h"

#include "history/free_text.h"

namespace tavrin {

// Passes a front end's runs to a HistoryKeeper, or drops them when there is none. Begin builds the
// start record and returns its id, and that id ties the later End to the record. A null keeper_ is
// the one sign that nothing is kept, so callers make the same calls whether the history is on or
// off.
history::EndFields RecordedEnd(const RunEnd& end) {
    return {.outcome = OutcomeName(end.outcome),
            .message = end.message,
            .reason = end.reason,
            .exit_code = end.exitCode,
            .bytes_sent = std::int64_t(end.bytesSent)};
}

RunRecords::RunRecords(RunPlace place, const history::HistoryChoice& choice, std::function<void(const std::string&)> warn)
    : place_(std::move(place)) {
    if (place_.station.empty()) place_.station = choice.station;
    if (!choice.enabled) return;
    if (const std::string tooLong = history::FreeTextTooLong(place_.station); !tooLong.empty()) {
        if (warn) warn("the station's name is " + tooLong + ": the records name the host instead");
        // StartRecord puts the host's name where the station is empty.
        place_.station.clear();
    }
    if (choice.file.empty()) {
        if (warn) warn("no home folder to keep the history in (the runs go on without it)");
        return;
    }
    // `warn` is moved away only here, since the checks above still call it.
    keeper_ = std::make_unique<history::HistoryKeeper>(
        history::KeeperSettings{.file = choice.file, .forwardTo = choice.db, .warn = std::move(warn)});
}

RunRecords::~RunRecords() { Close(); }

std::string RunRecords::Begin(const std::string& kind, const std::string& port, const std::string& portName,
                              const std::string& image, const ImageLoad* load, const DownloadPlan* plan,
                              const std::string& tag) {
    if (!keeper_) return "";
    // A copy, so that one run's tag does not carry over to the next run.
    RunPlace place = place_;
    if (!tag.empty()) place.tag = tag;
    history::RunRecord record = StartRecord(place, kind, port, portName, image, load, plan);
    // Taken now, because the record is moved into the keeper next.
    std::string id = record.id;
    keeper_->Begin(std::move(record));
    return id;
}

void RunRecords::End(const std::string& id, const RunEnd& end) {
    if (keeper_ && !id.empty()) keeper_->End(id, RecordedEnd(end));
}

void RunRecords::Close() {
    if (keeper_) keeper_->Close();
    // With the keeper gone, a later Begin returns an empty id, and a second Close, such as the
    // destructor's, has nothing to do.
    keeper_.reset();
}

std::unique_ptr<RunRecords> MakeWindowRecords(const std::string& toolVersion,
                                              std::function<void(const std::string&)> warn) {
    return std::make_unique<RunRecords>(RunPlace{.frontEnd = "window", .station = "", .toolVersion = toolVersion, .tag = ""},
                                        history::ChooseHistory({}), std::move(warn));
}

}  // namespace tavrin
