// SPDX-License-Identifier: MIT
#pragma once
// Records as CSV (RFC 4180), for a spreadsheet: a header row of the field
// names, fields with commas, quotes or line breaks quoted, quotes doubled,
// CRLF at each record's end.
//
// A spreadsheet runs a cell that begins with `=`, `+`, `-` or `@` as a
// formula (and some take a leading tab or CR the same way): a tag, a product
// or a path from outside must never become one. Such a text cell is written
// with a `'` before it, which spreadsheets take as "text", and every text
// cell is escaped as a terminal shows it (ShownText): control bytes, bytes
// that are not UTF-8 and the characters that reorder a line become \xNN, so
// the file is valid UTF-8 and safe to print. Well-formed UTF-8 stays as it
// is; the product is decoded from GB18030 as the window shows it (its raw
// bytes stay in `product_hex`). Numbers (sizes, byte counts, exit codes) are
// written as they are: they are never text from outside. `history --json`
// keeps every byte.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history/run_record.h"

namespace tavrin::history {

struct CsvCell {
    CsvCell(std::string text) : text(std::move(text)) {}
    CsvCell(const char* text) : text(text) {}
    static CsvCell Number(std::int64_t value);
    std::string text;
    bool number = false;
};

// One text cell as it goes into the file: escaped, guarded, quoted.
std::string CsvTextField(std::string_view raw);
std::string CsvLine(const std::vector<CsvCell>& cells);
std::string RecordsCsv(const std::vector<RunRecord>& records);

}  // namespace tavrin::history
