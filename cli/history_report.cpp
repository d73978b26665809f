// SPDX-License-Identifier: MIT
#include "cli/history_report.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "cli/json_text.h"
#include "history/record_csv.h"
#include "text/cut_text.h"
#include "text/product_text.h"
#include "text/shown_text.h"

namespace tavrin::cli {
namespace {

using json = nlohmann::ordered_json;
using history::RunRecord;
using history::StatsRow;

// A cell wider than this is cut with "…": one long tag must not pad every
// row of the table (--json and --csv keep it whole).
constexpr std::size_t kTableCellChars = 60;

std::string cell(const std::string& raw) { return CutWithEllipsis(ShownText(raw), kTableCellChars); }

// Columns padded to their widest cell, in bytes of the shown text: wide
// characters may leave a column ragged.
std::string table(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    }
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
        }
        out += line + "\n";
    }
    return out;
}

std::string numberText(const std::optional<std::int64_t>& number) { return number ? std::to_string(*number) : "-"; }

}  // namespace

std::string RecordsTable(const std::vector<RunRecord>& records) {
    std::vector<std::vector<std::string>> rows = {
        {"STARTED (UTC)", "KIND", "STATION", "PORT", "OUTCOME", "SENT/TOTAL", "PRODUCT", "TAG", "IMAGE"}};
    // The server's refusals, where there are any, in a last column of their own.
    const bool refusals = std::any_of(records.begin(), records.end(), [](const RunRecord& r) { return !r.refused_at.empty(); });
    if (refusals) rows[0].push_back("SERVER");
    for (const RunRecord& r : records) {
        rows.push_back({r.started_at, r.kind, cell(r.station), cell(r.port), r.outcome,
                        numberText(r.bytes_sent) + "/" + numberText(r.bytes_total),
                        CutWithEllipsis(ShownProductText(r.product), kTableCellChars), cell(r.tag),
                        cell(r.image_path)});
        if (refusals) rows.back().push_back(r.refused_at.empty() ? "" : "refused: " + cell(r.refused_reason));
    }
    return table(rows);
}

std::string RecordJsonLine(const RunRecord& record) {
    json object = json::object();
    for (const history::RecordColumn& c : history::RecordColumns()) {
        if (c.text) {
            const std::string& text = record.*c.text;
            object[c.name] = text.empty() ? json(nullptr) : json(text);
            if (history::IsOutsideText(c)) PutHexOfText(object, c.name, text);
        } else {
            const std::optional<std::int64_t>& number = record.*c.number;
            object[c.name] = number ? json(*number) : json(nullptr);
        }
    }
    // Only a record the server refused has these: kept aside until retried.
    if (!record.refused_at.empty()) {
        object["refused_at"] = record.refused_at;
        object["refused_reason"] = record.refused_reason;
    }
    return JsonText(object, -1);
}

std::string StatsTable(const std::vector<StatsRow>& rows) {
    std::vector<std::vector<std::string>> cells = {{"DAY (UTC)", "PORT", "OUTCOME", "COUNT"}};
    for (const StatsRow& r : rows) cells.push_back({r.day, cell(r.port), r.outcome, std::to_string(r.count)});
    return table(cells);
}

std::string StatsJsonLine(const StatsRow& row) {
    return JsonText(json{{"day", row.day}, {"port", row.port}, {"outcome", row.outcome}, {"count", row.count}}, -1);
}

std::string StatsCsv(const std::vector<StatsRow>& rows) {
    std::string out = history::CsvLine({"day", "port", "outcome", "count"});
    for (const StatsRow& r : rows) {
        out += history::CsvLine({r.day, r.port, r.outcome, history::CsvCell::Number(r.count)});
    }
    return out;
}

}  // namespace tavrin::cli
