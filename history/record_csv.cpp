// SPDX-License-Identifier: MIT
#include "history/record_csv.h"

#include "text/product_text.h"
#include "text/shown_text.h"

namespace tavrin::history {
namespace {

// Looks at the raw text, since escaping would turn a leading tab or CR into \xNN and hide it from
// this test.
bool startsAsFormula(std::string_view raw) {
    return !raw.empty() && std::string_view("=+-@\t\r").find(raw.front()) != std::string_view::npos;
}

// Text without a comma, quote or line break comes back unchanged; a"b becomes "a""b".
std::string quotedWhereNeeded(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

// The flag lets CsvLine skip CsvTextField: -5 stays -5, where the text "-5" would get a leading
// apostrophe.
CsvCell CsvCell::Number(std::int64_t value) {
    CsvCell cell(std::to_string(value));
    cell.number = true;
    return cell;
}

// Quoting comes last so that it encloses the guard as well: =A1,B1 becomes '=A1,B1 and then
// "'=A1,B1".
std::string CsvTextField(std::string_view raw) {
    std::string cell = startsAsFormula(raw) ? "'" : "";
    cell += ShownText(raw);
    return quotedWhereNeeded(cell);
}

std::string CsvLine(const std::vector<CsvCell>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i) line += ',';
        line += cells[i].number ? cells[i].text : CsvTextField(cells[i].text);
    }
    return line + "\r\n";
}

// Header names and row cells come from two separate lists, which must agree in order. Without
// records the result is the header line alone.
std::string RecordsCsv(const std::vector<RunRecord>& records) {
    std::vector<CsvCell> header;
    for (const std::string& name : RecordFieldNames()) header.emplace_back(name);
    std::string out = CsvLine(header);
    for (const RunRecord& record : records) {
        std::vector<CsvCell> cells;
        for (const RecordColumn& column : RecordColumns()) {
            if (column.number) {
                const std::optional<std::int64_t>& value = record.*column.number;
                // A missing number becomes an empty cell, so it can be told from a real 0.
                cells.push_back(value ? CsvCell::Number(*value) : CsvCell(""));
            } else if (column.text == &RunRecord::product) {
                cells.emplace_back(DecodedProductText(record.product));
            } else {
                cells.emplace_back(record.*column.text);
            }
        }
        out += CsvLine(cells);
    }
    return out;
}

}  // namespace tavrin::history
