// SPDX-License-Identifier: MIT
#include "window/last_run.h"

#include <system_error>
#include <vector>

#include "history/history_store.h"
#include "history/local_system.h"
#include "text/shown_text.h"
#include "window/local_time_text.h"
#include "window/window_texts.h"

namespace tavrin {

std::string UnfinishedRunNotice(const history::RunRecord& run) {
    std::string what;
    // Each part brings its own ", " and the time always comes last, so a run without a serial
    // reads "/dev/ttyUSB0, 2026-12-18 14:32" with no stray comma.
    if (!run.tag.empty()) what += "SN " + ShownText(run.tag) + ", ";
    if (!run.port.empty()) what += ShownText(run.port) + ", ";
    what += LocalDateTimeOf(run.started_at);
    return text::kLastRun + what + ")" + text::kLastRunDidNotFinish;
}

std::string LastRunNoticeIn(const std::filesystem::path& file, const std::string& host, const std::string& frontEnd) {
    std::error_code ec;
    // With an error code the check doesn't throw: a path that cannot be examined counts as no file
    // and gives no notice.
    if (!std::filesystem::exists(file, ec)) return {};
    std::string error, warning;
    auto store = history::HistoryStore::Open(file, history::HistoryStore::Mode::Read, error, warning);
    if (!store) return {};
    history::RecordFilter filter;
    filter.host = host;
    filter.front_end = frontEnd;
    // One record is enough: only the newest run counts, so a finished run after an interrupted one
    // silences the notice.
    filter.limit = 1;
    const std::vector<history::RunRecord> newest = store->Find(filter, error);
    if (!error.empty() || newest.empty() || newest.front().outcome != "interrupted") return {};
    return UnfinishedRunNotice(newest.front());
}

LastRunLookup LocalLastRunLookup(const history::HistoryChoice& choice) {
    if (!choice.enabled || choice.file.empty()) return nullptr;
    // The lookup holds its own copy of the path, so it may outlive `choice` and be called from
    // another thread.
    return [file = choice.file] { return LastRunNoticeIn(file, history::HostName(), "window"); };
}

}  // namespace tavrin
