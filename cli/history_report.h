// SPDX-License-Identifier: MIT
#pragma once
// How `history` prints records: a table for people (text from outside
// escaped), one JSON object per line, or CSV (history/record_csv.h).

#include <string>
#include <vector>

#include "history/history_store.h"
#include "history/run_record.h"

namespace tavrin::cli {

std::string RecordsTable(const std::vector<history::RunRecord>& records);
std::string RecordJsonLine(const history::RunRecord& record);

std::string StatsTable(const std::vector<history::StatsRow>& rows);
std::string StatsJsonLine(const history::StatsRow& row);
std::string StatsCsv(const std::vector<history::StatsRow>& rows);

}  // namespace tavrin::cli
