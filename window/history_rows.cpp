// SPDX-License-Identifier: MIT
#include "window/history_rows.h"

#include <system_error>

#include "history/free_text.h"
#include "history/history_settings.h"
#include "history/history_store.h"
#include "text/shown_text.h"

namespace tavrin {

HistoryRows ReadHistoryRows(std::filesystem::path file) {
    HistoryRows rows;
    rows.columns = history::RecordFieldNames();
    if (file.empty()) file = history::ChooseHistory({}).file;
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) return rows;
    std::string error;
    std::string warning;
    if (auto store = history::HistoryStore::Open(file, history::HistoryStore::Mode::Read, error, warning)) {
        history::RecordFilter filter;
        filter.limit = kHistoryRows;
        rows.records = store->Find(filter, error);
    }
    // Which file, and why: the path and the reason come from outside.
    if (!error.empty()) rows.note = ShownText(file.string() + ": " + error);
    for (const history::RunRecord& record : rows.records) {
        std::vector<std::string>& row = rows.cells.emplace_back();
        for (const std::string& name : rows.columns)
            row.push_back(history::ShownFieldText(history::RecordField(record, name).text.value_or("")));
    }
    return rows;
}

}  // namespace tavrin
