// SPDX-License-Identifier: MIT
#pragma once
// What the History window shows, whatever toolkit draws it: the station's
// last records, newest first, each field as a cell with text from outside
// escaped and long free text cut, and a note saying why the list is empty
// when it is for a reason (a history that cannot be read). The records
// themselves stay for "Export CSV...".

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "history/run_record.h"

namespace tavrin {

// How many records the History window shows.
inline constexpr std::size_t kHistoryRows = 500;

struct HistoryRows {
    std::vector<std::string> columns;             // the records' field names
    std::vector<std::vector<std::string>> cells;  // one row of shown texts per record
    std::vector<history::RunRecord> records;      // as read, for the export
    std::string note;                             // empty unless the history could not be read
};

// The records of `file` (the settings' choice when empty); no file yet: no rows, no note.
HistoryRows ReadHistoryRows(std::filesystem::path file = {});

}  // namespace tavrin
