// SPDX-License-Identifier: MIT
#pragma once
// Records as CSV (RFC 4180), for a spreadsheet: a header row of the field
// names, fields with commas, quotes or line breaks quoted, quotes doubled,
// CRLF at each record's end.

#include <string>
#include <vector>

#include "history/run_record.h"

namespace tavrin::history {

std::string CsvField(const std::string& text);
std::string CsvLine(const std::vector<std::string>& fields);
std::string RecordsCsv(const std::vector<RunRecord>& records);

}  // namespace tavrin::history
