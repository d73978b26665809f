// SPDX-License-Identifier: MIT
#pragma once
// A front end's records, as the history choice says: none when it is off,
// else a keeper that writes them (and forwards them) off the caller's thread.
// Begin and End return at once.

#include <functional>
#include <memory>
#include <string>

#include "engine/download_plan.h"
#include "history/history_keeper.h"
#include "history/history_settings.h"
#include "history/run_start.h"
#include "image/image_loader.h"

namespace tavrin::history {

class RunLog {
public:
    // `place.station` empty: the choice's station, else the host name; a
    // station longer than kFreeTextMaxBytes (a settings file's) is warned
    // about and the host name kept instead. Its kind is each run's own (Begin).
    RunLog(RunPlace place, const HistoryChoice& choice, std::function<void(const std::string&)> warn);

    // A run of `kind` ("download", "test") starts. The record's id; empty
    // when nothing is kept.
    std::string Begin(const std::string& kind, const std::string& port, const std::string& portName, const std::string& image,
                      const ImageLoad* load, const DownloadPlan* plan);
    void End(const std::string& id, EndFields end);
    // Waits a moment for the records to be written (see HistoryKeeper::Close).
    void Close();
    const RunPlace& place() const { return place_; }

private:
    RunPlace place_;
    std::unique_ptr<HistoryKeeper> keeper_;
};

}  // namespace tavrin::history
