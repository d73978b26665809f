// SPDX-License-Identifier: MIT
#pragma once
// The station's records of a front end's runs, as the history choice says:
// none when it is off, else a keeper that writes them (and forwards them)
// off the caller's thread. Begin and End return at once. A RunSession
// writes its runs' records through it; one set of records serves every
// session of a front end (the command's ports, the window's runs).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/download_plan.h"
#include "engine/run_end.h"
#include "history/history_keeper.h"
#include "history/history_settings.h"
#include "image/image_loader.h"
#include "run/start_record.h"

namespace tavrin {

// How a run ended, as its record keeps it: one rule for each field, whoever
// ran it. bytes_sent is the image bytes the device got, 0 when none (a test,
// a refused start).
history::EndFields RecordedEnd(const RunEnd& end);

class RunRecords {
public:
    // `place.station` empty: the choice's station, else the host name; a
    // station longer than kFreeTextMaxBytes (a settings file's) is warned
    // about and the host name kept instead. A history that cannot be written
    // gives its warnings through `warn`, from the keeper's thread.
    RunRecords(RunPlace place, const history::HistoryChoice& choice, std::function<void(const std::string&)> warn);
    // Close.
    ~RunRecords();
    RunRecords(const RunRecords&) = delete;
    RunRecords& operator=(const RunRecords&) = delete;

    // A run of `kind` ("download", "test") starts on `port` (as named), which
    // the engine opens as `portName`; `load` and `plan` are null for a test.
    // The record's id; empty when nothing is kept. `tag`, when not empty,
    // is this run's (the unit's serial a window was given) over the place's.
    std::string Begin(const std::string& kind, const std::string& port, const std::string& portName,
                      const std::string& image, const ImageLoad* load, const DownloadPlan* plan,
                      const std::string& tag = {});
    void End(const std::string& id, const RunEnd& end);
    // Waits a moment for the records to be written (see HistoryKeeper::Close).
    void Close();

private:
    RunPlace place_;
    std::unique_ptr<history::HistoryKeeper> keeper_;
};

// A window's records (front end `window`), where the settings file says;
// `toolVersion` as the window shows it.
std::unique_ptr<RunRecords> MakeWindowRecords(const std::string& toolVersion,
                                              std::function<void(const std::string&)> warn);

}  // namespace tavrin
