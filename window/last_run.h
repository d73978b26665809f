// SPDX-License-Identifier: MIT
#pragma once
// After a crash or a kill during a run, the restarted window says so: the
// station's own last run (this host, this front end) among its local
// records, when its outcome reads "interrupted" (its process ended before
// the run did).

#include <filesystem>
#include <functional>
#include <string>

#include "history/history_settings.h"
#include "history/run_record.h"

namespace tavrin {

// The notice for this station's last run, empty when it finished (or there
// is none, or the records cannot be read: the serial check says why).
using LastRunLookup = std::function<std::string()>;

// "The last run (SN 0815, /dev/ttyUSB0, 2026-12-18 14:32) did not finish".
std::string UnfinishedRunNotice(const history::RunRecord& run);

// The notice for the newest run of front end `frontEnd` on `host` in the
// records file `file`.
std::string LastRunNoticeIn(const std::filesystem::path& file, const std::string& host, const std::string& frontEnd);

// The lookup over the records a window keeps as `choice` says (this host,
// front end "window"); null when the records are off.
LastRunLookup LocalLastRunLookup(const history::HistoryChoice& choice);

}  // namespace tavrin
