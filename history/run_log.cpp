// SPDX-License-Identifier: MIT
#include "history/run_log.h"

#include "history/free_text.h"

namespace tavrin::history {

RunLog::RunLog(RunPlace place, const HistoryChoice& choice, std::function<void(const std::string&)> warn)
    : place_(std::move(place)) {
    // Settled before the enabled check, so place() has the choice's station even when no history
    // is kept.
    if (place_.station.empty()) place_.station = choice.station;
    if (!choice.enabled) return;
    if (const std::string tooLong = FreeTextTooLong(place_.station); !tooLong.empty()) {
        if (warn) warn("the station's name is " + tooLong + ": the records name the host instead");
        place_.station.clear();
    }
    if (choice.file.empty()) {
        if (warn) warn("no home folder to keep the history in (the runs go on without it)");
        return;
    }
    // The last use of warn, so it can be moved; without a keeper, Begin, End and Close do nothing.
    keeper_ = std::make_unique<HistoryKeeper>(KeeperSettings{choice.file, choice.db, std::move(warn)});
}

std::string RunLog::Begin(const std::string& kind, const std::string& port, const std::string& portName, const std::string& image,
                          const ImageLoad* load, const DownloadPlan* plan) {
    if (!keeper_) return "";
    // A copy, so that one run's kind does not stay in place_ for the next.
    RunPlace place = place_;
    place.kind = kind;
    RunRecord record = StartRecord(place, port, portName, image, load, plan);
    // Taken before the record is moved into the keeper, after which its id can no longer be relied
    // on.
    std::string id = record.id;
    keeper_->Begin(std::move(record));
    return id;
}

void RunLog::End(const std::string& id, EndFields end) {
    // Begin's empty id may be passed straight back here and is ignored.
    if (keeper_ && !id.empty()) keeper_->End(id, std::move(end));
}

// Dropping the keeper makes a later Begin return an empty id, and a second Close does nothing.
void RunLog::Close() {
    if (keeper_) keeper_->Close();
    keeper_.reset();
}

}  // namespace tavrin::history
