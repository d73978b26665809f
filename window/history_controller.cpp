// SPDX-License-Identifier: MIT
#include "window/history_controller.h"

#include <algorithm>
#include <cctype>

#include "text/shown_text.h"

namespace tavrin {
namespace {

// Keeps a filtered and sorted copy of the history lines and pushes it to the view. Each filter or
// column input changes its setting and calls showLines, which rebuilds shown_ from rows_.lines,
// sorts it and looks for the selected record again. The selection is held as an index into
// rows_.records rather than a line position, so it survives a new order. The constructor makes no
// call on the view; Start makes the first ones.
std::string Folded(std::string text) {
    // Without the cast to unsigned char, a byte above 127 could reach tolower as a negative
    // number, which is undefined.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Newest first, whatever the column: lines that sort alike keep that order.
bool Before(const HistoryLine& a, const HistoryLine& b, HistoryColumn column) {
    switch (column) {
        case kTimeColumn: return a.startedUtc < b.startedUtc;
        // An unknown duration counts as -1, so it sorts below a run of 0 s.
        case kDurationColumn: return a.seconds.value_or(-1) < b.seconds.value_or(-1);
        default: return Folded(a.cells[column]) < Folded(b.cells[column]);
    }
}

}  // namespace

// The loop reads rows_ because the parameter has already been moved from. Each day is taken once,
// and lines without a day add no choice.
HistoryController::HistoryController(HistoryView& view, HistoryRows rows) : view_(view), rows_(std::move(rows)) {
    for (const HistoryLine& line : rows_.lines) {
        if (!line.day.empty() && std::find(days_.begin(), days_.end(), line.day) == days_.end())
            days_.push_back(line.day);
    }
    // Sorting through reverse iterators leaves the greatest day text first.
    std::sort(days_.rbegin(), days_.rend());
}

void HistoryController::Start() {
    view_.showNote(rows_.note);
    std::vector<std::string> days = {std::string(kAnyDay)};
    days.insert(days.end(), days_.begin(), days_.end());
    view_.showFilterChoices(OutcomeKinds(), days);
    showLines();
    view_.showDetail("");
}

void HistoryController::OnSerialFilter(const std::string& text) {
    serial_ = Folded(text);
    showLines();
}

void HistoryController::OnOutcomeFilter(std::size_t choice) {
    outcome_ = choice < OutcomeKinds().size() ? choice : 0;
    showLines();
}

void HistoryController::OnDayFilter(std::size_t choice) {
    // The choices shown are one more than days_, so an index equal to its size is valid: with 3
    // days, 0 to 3 are accepted and 4 falls back to 0.
    day_ = choice <= days_.size() ? choice : 0;
    showLines();
}

void HistoryController::OnColumnClicked(std::size_t column) {
    if (column >= kHistoryColumnCount) return;
    if (column == sortColumn_) {
        ascending_ = !ascending_;
    } else {
        sortColumn_ = static_cast<HistoryColumn>(column);
        // Times and durations read best largest first, words from A.
        ascending_ = column != kTimeColumn && column != kDurationColumn;
    }
    showLines();
}

void HistoryController::OnSelected(std::optional<std::size_t> line) {
    selectedRecord_.reset();
    // `line` is a position in shown_, so it must refer to the lines last given to the view; one
    // past the end clears the selection.
    if (line && *line < shown_.size()) selectedRecord_ = shown_[*line].record;
    view_.showDetail(selectedRecord_ ? RecordDetail(rows_.records[*selectedRecord_]) : "");
}

std::vector<history::RunRecord> HistoryController::ShownRecords() const {
    std::vector<history::RunRecord> records;
    for (const HistoryLine& line : shown_) records.push_back(rows_.records[line.record]);
    return records;
}

bool HistoryController::wanted(const HistoryLine& line) const {
    // serial_ was folded when it was set, so both sides of the search are in lower case.
    if (!serial_.empty() && Folded(line.cells[kSerialColumn]).find(serial_) == std::string::npos) return false;
    if (outcome_ != 0 && line.outcomeKind != OutcomeKinds()[outcome_]) return false;
    // Choice 0 lets every day through, hence the shift by one: choice 1 is days_[0].
    return day_ == 0 || line.day == days_[day_ - 1];
}

void HistoryController::showLines() {
    shown_.clear();
    for (const HistoryLine& line : rows_.lines) {
        if (wanted(line)) shown_.push_back(line);
    }
    const HistoryColumn column = sortColumn_;
    if (ascending_) {
        std::stable_sort(shown_.begin(), shown_.end(),
                         [column](const HistoryLine& a, const HistoryLine& b) { return Before(a, b, column); });
    } else {
        // Swapping the arguments, instead of reversing a sorted list, keeps lines that compare
        // equal in their order from rows_.lines.
        std::stable_sort(shown_.begin(), shown_.end(),
                         [column](const HistoryLine& a, const HistoryLine& b) { return Before(b, a, column); });
    }
    std::optional<std::size_t> selected;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        if (selectedRecord_ && shown_[i].record == *selectedRecord_) selected = i;
    }
    view_.showLines(shown_, sortColumn_, ascending_, selected);
    // A selected record the filter now hides is no longer selected.
    if (selectedRecord_ && !selected) {
        selectedRecord_.reset();
        view_.showDetail("");
    }
}

std::filesystem::path ExportProposal(const std::filesystem::path& documents) { return documents / "history.csv"; }

std::string ExportDoneText(std::size_t records, const std::filesystem::path& file) {
    return "Wrote " + std::to_string(records) + (records == 1 ? " record to " : " records to ") +
           ShownText(file.string()) + ".";
}

std::string ExportFailedText(const std::filesystem::path& file) {
    return "Cannot write " + ShownText(file.string()) + ".";
}

}  // namespace tavrin
