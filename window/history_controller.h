// SPDX-License-Identifier: MIT
#pragma once
// The History window's behaviour, written once for both toolkits: the
// records newest first, filtered by serial (any part of it, case ignored),
// by kind of outcome and by local day, sorted by the column clicked (a
// second click turns the order round), and the whole of the selected record.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "window/history_rows.h"
#include "window/history_view.h"

namespace tavrin {

class HistoryController {
public:
    HistoryController(HistoryView& view, HistoryRows rows);

    // Draws the whole window once; after that each input redraws what it changes.
    void Start();

    void OnSerialFilter(const std::string& text);
    // An index into the choices shown (0: any).
    void OnOutcomeFilter(std::size_t choice);
    void OnDayFilter(std::size_t choice);
    void OnColumnClicked(std::size_t column);
    // A line as shown; nullopt: nothing selected.
    void OnSelected(std::optional<std::size_t> line);

    // The records the lines show, in their order, for the export.
    std::vector<history::RunRecord> ShownRecords() const;
    const std::vector<HistoryLine>& Lines() const { return shown_; }

private:
    void showLines();
    bool wanted(const HistoryLine& line) const;

    HistoryView& view_;
    HistoryRows rows_;
    std::vector<std::string> days_;  // the day filter's choices after "All days"
    std::string serial_;
    std::size_t outcome_ = 0;
    std::size_t day_ = 0;
    HistoryColumn sortColumn_ = kTimeColumn;
    bool ascending_ = false;
    std::optional<std::size_t> selectedRecord_;
    std::vector<HistoryLine> shown_;
};

// Where "Export CSV..." proposes to save: `documents`/history.csv.
std::filesystem::path ExportProposal(const std::filesystem::path& documents);
// What the window says after an export: where the records went, or why not.
std::string ExportDoneText(std::size_t records, const std::filesystem::path& file);
std::string ExportFailedText(const std::filesystem::path& file);

}  // namespace tavrin
